#pragma once
// The map of a control-file check in the check window: fitted to its room until the
// user zooms it (the wheel, Ctrl and + or -, Ctrl and 0 to fit again), dragged to pan.

#include <QGraphicsView>

#include <string>

namespace transformacja {

class TMapView : public QGraphicsView {
    Q_OBJECT

public:
    explicit TMapView(QWidget* parent = nullptr);
    ~TMapView() override;

    // Shows the SVG document svg (UTF-8), fitted to the view; false when it cannot be
    // drawn.
    bool ShowMap(const std::string& svg);

    // The map fitted to the view again, as when it was shown.
    void FitMap();
    // Zooms by factor about the view's centre.
    void Zoom(double factor);

    // Whether this build draws maps: false where Qt SVG is not there, and then the view
    // says how to see the map instead.
    static bool CanDraw();

    // Whether a map is drawn, and the bounds of the SVG element of that id in the map's
    // own units (empty when it has none): for tests.
    bool HasMap() const;
    QRectF ElementBounds(const QString& id) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TMap;
    TMap* map_ = nullptr;
    bool fitted_ = true;  // follows the view's size until zoomed
};

}  // namespace transformacja
