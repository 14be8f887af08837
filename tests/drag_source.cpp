// drag_source FILE: drags FILE as a Linux file manager does, for the Windows window's
// end-to-end test under Wine (scripts/test-windows-window). A small window named
// "drag_source" at the top left of the screen; a press of the mouse button in it starts
// a drag of FILE's address offering a copy, a move or a link, a move suggested, as file
// managers suggest within one file system. Prints the action the target took (copy,
// move, link or none) and ends.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

const char* ActionName(Qt::DropAction action) {
    switch (action) {
        case Qt::CopyAction: return "copy";
        case Qt::MoveAction: return "move";
        case Qt::LinkAction: return "link";
        default: return "none";
    }
}

class TDragSource : public QWidget {
public:
    explicit TDragSource(QString file) : file_(std::move(file)) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file_)});
        drag->setMimeData(mime);
        // Each action the target under the pointer takes, on standard error, so that a
        // test lets go only once the target has answered.
        QObject::connect(drag, &QDrag::actionChanged, [](Qt::DropAction action) {
            std::fprintf(stderr, "action %s\n", ActionName(action));
            std::fflush(stderr);
        });
        const Qt::DropAction taken =
            drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::MoveAction);
        std::printf("%s\n", ActionName(taken));
        std::fflush(stdout);
        QApplication::quit();
    }

private:
    QString file_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: drag_source FILE\n", stderr);
        return 64;
    }
    TDragSource source(QString::fromLocal8Bit(argv[1]));
    source.setWindowTitle(QStringLiteral("drag_source"));
    source.setGeometry(0, 0, 120, 120);
    source.show();
    return application.exec();
}
