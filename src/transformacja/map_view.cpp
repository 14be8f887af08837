/*
 * Shows one drawing in a graphics scene and keeps two scales apart: the one set by the last fit
 * and the one the view has now. ShowMap replaces the scene's item and ends in a fit. Zoom then
 * works within bounds measured from that fit and stops the map following the view's size, until
 * FitMap starts it again. Wheel and key events come down to Zoom and FitMap.
 */
#include "transformacja/map_view.h"

#include <QGraphicsScene>
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#ifdef TRANSFORMACJA_QT_SVG
#include <QGraphicsSvgItem>
#include <QSvgRenderer>
#else
#include <QGraphicsSimpleTextItem>
#endif

namespace transformacja {

namespace {

// One wheel step (120 eighths of a degree) zooms by this much.
constexpr double kWheelStepZoom = 1.25;
// The zoom's range against the fitted map, so that the map never vanishes to a dot nor
// grows beyond what a 1 MB drawing holds.
constexpr double kLeastZoom = 0.5;
constexpr double kLargestZoom = 64;

}  // namespace

struct TMapView::TMap {
#ifdef TRANSFORMACJA_QT_SVG
    QSvgRenderer Renderer;
    QGraphicsSvgItem* Item = nullptr;
#else
    QGraphicsItem* Item = nullptr;
#endif
    double FittedScale = 1;
};

TMapView::TMapView(QWidget* parent) : QGraphicsView(parent), map_(new TMap) {
    setObjectName(QStringLiteral("MapView"));
    setScene(new QGraphicsScene(this));
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(Qt::white);
    setFocusPolicy(Qt::StrongFocus);
}

TMapView::~TMapView() { delete map_; }

bool TMapView::ShowMap(const std::string& svg) {
    scene()->clear();
    // clear() has deleted the old item, so the pointer is reset before a failed load can return.
    map_->Item = nullptr;
#ifdef TRANSFORMACJA_QT_SVG
    if (!map_->Renderer.load(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())))) return false;
    auto* item = new QGraphicsSvgItem;
    item->setSharedRenderer(&map_->Renderer);
    // Drawn once at the view's scale, not again for every scroll step.
    item->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    map_->Item = item;
#else
    // This build has no SVG renderer: the map is saved and opened elsewhere.
    static_cast<void>(svg);
    map_->Item = new QGraphicsSimpleTextItem(
        QStringLiteral("Tu mapy nie można pokazać: zapisz ją przyciskiem „Zapisz mapę…” i otwórz w przeglądarce."));
#endif
    scene()->addItem(map_->Item);
    // A scene's own rectangle grows with its items but never shrinks, so a smaller map after a
    // larger one would keep the old scroll area.
    scene()->setSceneRect(map_->Item->boundingRect());
    FitMap();
    return HasMap();
}

void TMapView::FitMap() {
    fitted_ = true;
    if (map_->Item == nullptr) return;
    fitInView(map_->Item, Qt::KeepAspectRatio);
    // The aspect ratio is kept, so m11 is the scale of both axes.
    map_->FittedScale = transform().m11();
}

void TMapView::Zoom(double factor) {
    if (map_->Item == nullptr) return;
    const double now = transform().m11();
    // With a fitted scale of 0.5 the result stays between 0.25 and 32: at 30, a factor of 1.25
    // asks for 37.5 and gets 32.
    const double wanted = std::clamp(now * factor, map_->FittedScale * kLeastZoom, map_->FittedScale * kLargestZoom);
    // scale() multiplies the present transform, hence the ratio and not the wanted scale itself.
    scale(wanted / now, wanted / now);
    fitted_ = false;
}

bool TMapView::CanDraw() {
#ifdef TRANSFORMACJA_QT_SVG
    return true;
#else
    return false;
#endif
}

bool TMapView::HasMap() const {
#ifdef TRANSFORMACJA_QT_SVG
    return map_->Item != nullptr && map_->Renderer.isValid();
#else
    return false;
#endif
}

QRectF TMapView::ElementBounds(const QString& id) const {
#ifdef TRANSFORMACJA_QT_SVG
    if (HasMap() && map_->Renderer.elementExists(id)) return map_->Renderer.boundsOnElement(id);
#else
    static_cast<void>(id);
#endif
    return {};
}

void TMapView::resizeEvent(QResizeEvent* event) {
    QGraphicsView::resizeEvent(event);
    if (fitted_) FitMap();
}

void TMapView::wheelEvent(QWheelEvent* event) {
    // Finer wheels send parts of a step: 60 gives 0.5 and a zoom of about 1.118, while -120 gives
    // -1 and 0.8.
    const double steps = event->angleDelta().y() / 120.0;
    // A purely sideways turn has no vertical part and is left to the base class to scroll.
    if (steps == 0) return QGraphicsView::wheelEvent(event);
    Zoom(std::pow(kWheelStepZoom, steps));
    event->accept();
}

void TMapView::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        switch (event->key()) {
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                return Zoom(kWheelStepZoom);
            case Qt::Key_Minus:
                return Zoom(1 / kWheelStepZoom);
            case Qt::Key_0:
                return FitMap();
            default:
                break;
        }
    }
    QGraphicsView::keyPressEvent(event);
}

}  // namespace transformacja
