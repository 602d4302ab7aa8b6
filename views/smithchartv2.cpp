/*
 * Draws a Smith chart widget: a cached grid image under one coloured trail per line, each trail a
 * run of impedance points mapped into a fixed logical window 1024 units wide, with the unit circle
 * at radius 448. Points come in as normalised resistance and reactance through addPoint or
 * addPoints and are stored already mapped. paintEvent keeps each trail at the widget's pixel scale
 * and draws the trail's reduced older segments, its newest segments and a cross at its newest
 * point. render draws the same chart onto a caller's painter at that painter's own scale. Mouse
 * presses and drags show a read-out box whose values are computed on the fixed-size chart and
 * which is placed where the pointer is.
 */
#include "views/smithchartv2.h"

#include "views/smithgrid.h"

#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The size the widget keeps unless it is made resizable; the read-out's values are always computed
// at this size.
constexpr int fixedWidth = 400;
constexpr int fixedHeight = 538;
// Logical coordinates put the chart centre at (0, 0) and leave 64 units between the unit circle
// and the window edge.
const QRect chartWindow(-512, -512, 1024, 1024);
constexpr double chartRadius = 448.0;
// Segments older than these newest ones show only with "show all data".
constexpr int recentSegments = 10;
constexpr double crossHalfLength = 15.0;
// A cross inside this distance of the centre on both axes is green.
constexpr double matchedHalfWidth = 25.0;

// Bevel joins for every chart pen; the cap defaults to square, and the point markers use round
// caps.
QPen chartPen(QColor colour, double width, Qt::PenCapStyle cap = Qt::SquareCap)
{
    return QPen(QBrush(colour), width, Qt::SolidLine, cap, Qt::BevelJoin);
}

} // namespace

SmithChartV2::SmithChartV2(QWidget* parent, int lineCount)
    : QWidget(parent)
    , m_segmentPen(chartPen(QColor(255, 255, 0), 10))
    , m_markerPen(chartPen(QColor(255, 255, 0), 15, Qt::RoundCap))
{
    QPalette background = palette();
    background.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(background);
    setAutoFillBackground(true);
    buildReadOutBox();
    setFixedSize(fixedWidth, fixedHeight);
    // The starting count goes through setLineCount, so each starting line gets its default colour.
    setLineCount(lineCount);
}

void SmithChartV2::buildReadOutBox()
{
    m_readOutBox = new QGroupBox(this);
    // Sized to its lines at each read-out (fitReadOutBox); this is only the
    // size before the first.
    m_readOutBox->setFixedSize(135, 80);
    m_readOutBox->setStyleSheet(QStringLiteral("background-color:white;"));
    auto* layout = new QVBoxLayout(m_readOutBox);
    m_impedanceLabel = new QLabel(m_readOutBox);
    m_impedanceLabel->setStyleSheet(QStringLiteral("color:green"));
    m_magnitudeLabel = new QLabel(m_readOutBox);
    m_magnitudeLabel->setStyleSheet(QStringLiteral("color:blue"));
    m_gammaLabel = new QLabel(m_readOutBox);
    m_gammaLabel->setStyleSheet(QStringLiteral("color:red"));
    layout->addWidget(m_impedanceLabel);
    layout->addWidget(m_magnitudeLabel);
    layout->addWidget(m_gammaLabel);
    // Hidden until the first press on the chart.
    m_readOutBox->hide();
}

// Computes Gamma = (z - 1) / (z + 1) for z = r + jx, scaled to chartRadius, with the imaginary
// part negated because logical y grows downward. Example: r = 1, x = 0 gives (0, 0); r = 0, x = 1
// gives d = 2 and (0, -448), the top of the circle.
QPointF SmithChartV2::chartPoint(double r, double x)
{
    const double d = (r + 1) * (r + 1) + x * x;
    return QPointF(chartRadius * (r * r + x * x - 1) / d, -chartRadius * (2 * x) / d);
}

QRect SmithChartV2::squareViewport(QSize size)
{
    // The largest centred square: 400 by 538 gives (0, 69, 400, 400).
    const int side = std::min(size.width(), size.height());
    return QRect((size.width() - side) / 2, (size.height() - side) / 2, side, side);
}

QColor SmithChartV2::defaultColour(int line)
{
    static const QColor defaults[] = {QColor(0, 0, 0),    QColor(255, 0, 0),   QColor(255, 255, 0),
                                      QColor(0, 0, 255),  QColor(0, 255, 255), QColor(0, 255, 0),
                                      QColor(255, 0, 255)};
    return defaults[line % 7];
}

SmithTrail::PixelScale SmithChartV2::widgetPixelScale() const
{
    // The scale is pixels per logical unit, and the offset is the pixel of logical (0, 0).
    // Example: at 400 by 538 the scale is 400 / 1024 = 0.390625 and the centre lands at pixel
    // (200, 269).
    const QRect viewport = squareViewport(size());
    const double scale = viewport.width() / double(chartWindow.width());
    return {scale, QPointF(viewport.left() - chartWindow.left() * scale,
                           viewport.top() - chartWindow.top() * scale)};
}

void SmithChartV2::setLineCount(int n)
{
    // A negative count is taken as zero.
    const size_t count = static_cast<size_t>(std::max(0, n));
    const size_t kept = std::min(count, m_lines.size());
    const SmithTrail::PixelScale pixels = widgetPixelScale();
    std::vector<Line> lines(count);
    // Surviving lines keep their colours, but the loop below clears every trail and held point, so
    // any resize empties the chart's points.
    std::move(m_lines.begin(), m_lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.begin());
    m_lines = std::move(lines);
    for (size_t i = 0; i < count; ++i) {
        Line& line = m_lines[i];
        line.trail.clear();
        // Each trail, new or kept, takes the current pixel scale before its next reduction.
        line.trail.setPixelScale(pixels);
        line.held.clear();
        // Only the added lines take default colours.
        if (i >= kept)
            line.colour = defaultColour(static_cast<int>(i));
    }
}

void SmithChartV2::setLineColour(QColor colour, int line)
{
    // Out-of-range lines are ignored here and in the other per-line calls below, so points for
    // lines that do not exist are dropped.
    if (line < 0 || line >= lineCount())
        return;
    m_lines[static_cast<size_t>(line)].colour = colour;
}

QColor SmithChartV2::lineColour(int line) const
{
    if (line < 0 || line >= lineCount())
        return QColor();
    return m_lines[static_cast<size_t>(line)].colour;
}

void SmithChartV2::addPoint(const double& r, const double& x, int line)
{
    if (line < 0 || line >= lineCount())
        return;
    SmithTrail& trail = m_lines[static_cast<size_t>(line)].trail;
    // Stored in logical chart coordinates, not as r and x.
    trail.append(chartPoint(r, x));
    // Lets drawLine draw the crosses.
    m_hasData = true;
    // The trail is cut to m_pointLimit after each added point.
    trail.trimTo(m_pointLimit);
    update();
}

void SmithChartV2::addHeldPoint(const double& r, const double& x, int line)
{
    if (line < 0 || line >= lineCount())
        return;
    // Held even when hold is off; drawLine shows held crosses only while m_holdPoints is set.
    m_lines[static_cast<size_t>(line)].held.append(chartPoint(r, x));
    update();
}

void SmithChartV2::addPoints(const QVector<QPointF>& impedances, int line)
{
    // The vector's x and y are resistance and reactance.
    addPoints(
        static_cast<size_t>(impedances.size()),
        [&impedances](size_t k) { return impedances[static_cast<int>(k)]; }, line);
}

void SmithChartV2::addPoints(size_t count, const std::function<QPointF(size_t)>& impedanceAt, int line)
{
    if (line < 0 || line >= lineCount())
        return;
    // The batch is appended in one call; unlike addPoint, it neither trims to the point limit nor
    // sets m_hasData.
    m_lines[static_cast<size_t>(line)].trail.append(count, [&impedanceAt](size_t k, QPointF& point) {
        const QPointF z = impedanceAt(k);
        point = chartPoint(z.x(), z.y());
    });
    update();
}

void SmithChartV2::clear()
{
    for (Line& line : m_lines) {
        line.trail.clear();
        line.held.clear();
    }
    // Crosses stay off until the next addPoint.
    m_hasData = false;
    update();
}

void SmithChartV2::setHoldPoints(bool on)
{
    m_holdPoints = on;
    // Turning hold off drops the held points of every line; turning it on keeps what exists.
    if (!on)
        for (Line& line : m_lines)
            line.held.clear();
}

void SmithChartV2::setSimpleChart(bool simple)
{
    m_simpleChart = simple;
    // The grid and its cached picture are rebuilt at the next paint; no repaint is asked for here.
    m_gridBuilt = false;
}

void SmithChartV2::setPointLimit(int limit)
{
    // Negative limits become 0.
    m_pointLimit = std::max(0, limit);
}

void SmithChartV2::setSizeHint(int width, int height)
{
    m_sizeHint = QSize(width, height);
}

void SmithChartV2::setPointMarkers(bool on)
{
    m_pointMarkers = on;
}

void SmithChartV2::setResizable(bool resizable)
{
    m_resizable = resizable;
    // Resizable lifts the size limits; otherwise the widget goes back to 400 by 538, and
    // resizeEvent re-applies that size after every later resize.
    if (resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(fixedWidth, fixedHeight);
    }
}

QSize SmithChartV2::sizeHint() const
{
    // Set by setSizeHint and by every resize event.
    return m_sizeHint;
}

void SmithChartV2::showLine(bool on)
{
    m_showLine = on;
    update();
}

void SmithChartV2::showAllData(bool on)
{
    m_showAllData = on;
    update();
}

QVector<QPointF> SmithChartV2::points(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    return m_lines[static_cast<size_t>(line)].trail.points();
}

QVector<QPointF> SmithChartV2::heldPoints(int line) const
{
    if (line < 0 || line >= lineCount())
        return {};
    return m_lines[static_cast<size_t>(line)].held;
}

const QVector<QLineF>& SmithChartV2::drawnSegments(int line) const
{
    static const QVector<QLineF> none;
    if (line < 0 || line >= lineCount())
        return none;
    return m_lines[static_cast<size_t>(line)].trail.reducedSegments();
}

bool SmithChartV2::isReadOutShown() const
{
    // isVisibleTo(this) reports the box's own shown state, true even while the chart itself is
    // hidden.
    return m_readOutBox->isVisibleTo(this);
}

QPoint SmithChartV2::readOutPosition() const
{
    return m_readOutBox->pos();
}

// Painting

void SmithChartV2::makeGridPens()
{
    // Rebuilt at each paint and export, so the text pen follows the current palette.
    m_majorPen = chartPen(Qt::black, 2.0);
    m_minorPen = chartPen(Qt::black, 1.5);
    m_textPen = chartPen(palette().color(QPalette::Text), 0.25);
}

void SmithChartV2::buildGrid()
{
    SmithGrid::build(m_majorGrid, m_minorGrid, m_simpleChart);
    m_gridBuilt = true;
    // An export may build the grid first; the cached picture must follow.
    m_background = QImage();
}

void SmithChartV2::drawBackground(QPainter& painter)
{
    if (!m_gridBuilt)
        buildGrid();
    // Draws in logical coordinates; the caller has already set the window to chartWindow.
    SmithGrid::drawFrameAndScales(painter, m_majorPen, m_minorPen, m_textPen);
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(m_majorGrid, m_majorPen);
    painter.strokePath(m_minorGrid, m_minorPen);
}

void SmithChartV2::renderBackground()
{
    if (!m_gridBuilt)
        buildGrid();
    // The cache has the widget's size, is filled with the window colour, and holds the grid drawn
    // in the centred square.
    m_background = QImage(size(), QImage::Format_RGB32);
    QPainter painter(&m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBackground(palette().brush(QPalette::Window));
    painter.fillRect(m_background.rect(), palette().brush(QPalette::Window));
    painter.setViewport(squareViewport(size()));
    painter.setWindow(chartWindow);
    drawBackground(painter);
}

void SmithChartV2::keepTrailsAtWidgetScale()
{
    const SmithTrail::PixelScale pixels = widgetPixelScale();
    for (Line& line : m_lines)
        line.trail.setPixelScale(pixels);
}

void SmithChartV2::paintEvent(QPaintEvent* /*event*/)
{
    makeGridPens();
    // Re-rendered when missing, when the widget size changed, or when setSimpleChart asked for a
    // new grid.
    if (m_background.isNull() || m_background.size() != size() || !m_gridBuilt)
        renderBackground();
    // The on-screen reduced segments are taken at the widget's scale, which a resize may have
    // changed.
    keepTrailsAtWidgetScale();

    QPainter painter(this);
    // The cached grid is copied unscaled, then the trails are drawn in logical coordinates on top.
    painter.drawImage(0, 0, m_background);
    painter.setViewport(squareViewport(size()));
    painter.setWindow(chartWindow);
    drawLines(painter, false);
}

void SmithChartV2::render(QPainter& painter)
{
    makeGridPens();
    // Only the window is set: the caller's viewport decides the output size, as with the dialog's
    // 2048-pixel square. The grid is drawn directly, not from the cache.
    painter.setWindow(chartWindow);
    drawBackground(painter);
    drawLines(painter, true);
}

void SmithChartV2::drawLines(QPainter& painter, bool forExport)
{
    if (!forExport) {
        for (const Line& line : m_lines)
            drawLine(painter, line, line.trail.reducedSegments());
        return;
    }
    // The export draws at its own scale: reduce each trail for that one.
    const QRect viewport = painter.viewport();
    // Example: a 2048-pixel square viewport at (0, 0) gives a scale of 2 and puts the logical
    // centre at pixel (1024, 1024).
    const double scale = viewport.width() / double(chartWindow.width());
    const SmithTrail::PixelScale pixels{scale, QPointF(viewport.left() - chartWindow.left() * scale,
                                                       viewport.top() - chartWindow.top() * scale)};
    for (const Line& line : m_lines) {
        // With show-all-data off, or a trail of at most 11 points, drawLine draws no older
        // segments, so none are computed.
        if (!m_showAllData || line.trail.size() <= recentSegments + 1) {
            drawLine(painter, line, {});
            continue;
        }
        // The copy takes the export scale, leaving the widget's trail at the widget's scale.
        SmithTrail scaled = line.trail;
        scaled.setPixelScale(pixels);
        drawLine(painter, line, scaled.reducedSegments());
    }
}

void SmithChartV2::drawLine(QPainter& painter, const Line& line, const QVector<QLineF>& older)
{
    const SmithTrail& trail = line.trail;
    // The lines, older segments and markers need at least two points; the crosses below are drawn
    // even with the line hidden.
    if (m_showLine && trail.size() > 1) {
        m_segmentPen.setColor(line.colour);
        painter.setPen(m_segmentPen);
        // The reduced whole trail holds the newest segments too; they are
        // drawn exactly on top of it.
        if (m_showAllData && trail.size() > recentSegments + 1)
            painter.drawLines(older);
        // The newest points are joined pairwise into segments and, with markers on, drawn as round
        // dots.
        const QVector<QPointF> newest = trail.newestPoints(recentSegments);
        QVector<QLineF> segments;
        segments.reserve(newest.size() - 1);
        for (int k = 1; k < newest.size(); ++k)
            segments.append(QLineF(newest[k - 1], newest[k]));
        painter.drawLines(segments);
        if (m_pointMarkers) {
            m_markerPen.setColor(line.colour);
            painter.setPen(m_markerPen);
            painter.drawPoints(newest.constData(), newest.size());
        }
    }
    // m_hasData becomes false on clear and true on addPoint; it gates the held crosses too.
    if (!m_hasData)
        return;
    if (!trail.isEmpty())
        drawCross(painter, trail.newest());
    if (m_holdPoints)
        for (const QPointF& held : line.held)
            drawCross(painter, held);
}

void SmithChartV2::drawCross(QPainter& painter, QPointF at)
{
    // Example: r = 1, x = 0 maps to (0, 0) and is green; r = 2, x = 0 maps to about (149.3, 0) and
    // is red.
    const bool matched = std::abs(at.x()) < matchedHalfWidth && std::abs(at.y()) < matchedHalfWidth;
    // The segment pen is shared, so drawLine sets its colour again before each line.
    m_segmentPen.setColor(matched ? QColor(0, 255, 0) : QColor(255, 0, 0));
    painter.setPen(m_segmentPen);
    // Two strokes, each 30 logical units long, through the point, kept in a member array reused
    // for every cross.
    m_crossStrokes[0] = QLineF(at.x(), at.y() - crossHalfLength, at.x(), at.y() + crossHalfLength);
    m_crossStrokes[1] = QLineF(at.x() - crossHalfLength, at.y(), at.x() + crossHalfLength, at.y());
    painter.drawLines(m_crossStrokes, 2);
}

// Read-out

void SmithChartV2::mousePressEvent(QMouseEvent* event)
{
    // A press of any button shows or moves the read-out.
    updateReadOut(event->pos());
}

void SmithChartV2::mouseMoveEvent(QMouseEvent* event)
{
    // A move with no button pressed hides the box; while a button is held, the box follows the
    // pointer.
    if (event->buttons() == Qt::NoButton)
        m_readOutBox->hide();
    else
        updateReadOut(event->pos());
}

void SmithChartV2::mouseReleaseEvent(QMouseEvent* event)
{
    // The box stays until every button is up.
    if (event->buttons() == Qt::NoButton)
        m_readOutBox->hide();
}

// A menu opened by the press takes its release: the box would stay.
void SmithChartV2::contextMenuEvent(QContextMenuEvent* event)
{
    m_readOutBox->hide();
    // The page around the chart offers the menu.
    event->ignore();
}

// Shown again, the box would name a point the pointer no longer holds.
void SmithChartV2::hideEvent(QHideEvent* event)
{
    m_readOutBox->hide();
    QWidget::hideEvent(event);
}

QPoint SmithChartV2::onFixedChart(QPoint pixel) const
{
    // Example: at 800 by 800 the shown square is (0, 0, 800, 800) and the fixed one (0, 69, 400,
    // 400), a scale of 0.5, so pixel (400, 400) becomes (200, 269), the centre.
    const QRect fixedSquare = squareViewport(QSize(fixedWidth, fixedHeight));
    const QRect shownSquare = squareViewport(size());
    // A widget of zero size has no square; the pixel passes through unchanged and no division by a
    // zero width happens.
    if (shownSquare.isEmpty())
        return pixel;
    const double scale = fixedSquare.width() / double(shownSquare.width());
    return QPoint(fixedSquare.left() + qRound((pixel.x() - shownSquare.left()) * scale),
                  fixedSquare.top() + qRound((pixel.y() - shownSquare.top()) * scale));
}

void SmithChartV2::updateReadOut(QPoint pixel)
{
    // The read-out's constants fit the fixed chart: the values are read
    // there, and the box goes where the pointer is on this one (below).
    const QSize fixedSize(fixedWidth, fixedHeight);
    const QPoint onFixed = size() == fixedSize ? pixel : onFixedChart(pixel);
    m_readOut = SmithReadOut::at(onFixed, fixedSize, m_readOutBox->size());
    // Only finite values become the last resistance and reactance; a non-finite read keeps the
    // previous ones.
    if (m_readOut.finite) {
        m_lastResistance = m_readOut.resistance;
        m_lastReactance = m_readOut.reactance;
    }
    // Outside the chart the box hides, but its place is still updated below.
    if (m_readOut.inside) {
        m_impedanceLabel->setText(m_readOut.impedanceText);
        m_magnitudeLabel->setText(m_readOut.magnitudeText);
        m_gammaLabel->setText(m_readOut.gammaText);
        fitReadOutBox();
        m_readOutBox->show();
        // changed is emitted only when the box shows new values.
        emit changed();
    } else {
        m_readOutBox->hide();
    }
    // Placed by the size the box has now that it holds the new lines, and
    // kept inside the chart, whose edge would cut it as much as a small box.
    const QSize box = m_readOutBox->size();
    const QPoint place = SmithReadOut::boxPlace(pixel, size(), box);
    // Clamped so the box stays inside the widget; a box wider or taller than the widget sits at 0
    // on that axis.
    m_readOut.boxTopLeft = QPoint(std::max(0, std::min(place.x(), width() - box.width())),
                                  std::max(0, std::min(place.y(), height() - box.height())));
    m_readOutBox->move(m_readOut.boxTopLeft);
}

void SmithChartV2::fitReadOutBox()
{
    // The lines' widths follow their numbers and the font: the box takes
    // what its layout asks for them, so no line is cut.
    m_readOutBox->setFixedSize(m_readOutBox->sizeHint());
}

void SmithChartV2::resizeEvent(QResizeEvent* event)
{
    // The chart moved under the box: it would name another point.
    if (event->size() != event->oldSize())
        m_readOutBox->hide();
    // The size hint follows the last size the widget took.
    m_sizeHint = event->size();
    if (m_resizable)
        return;
    // While the widget is not resizable, any resize is undone back to the fixed size.
    setFixedHeight(fixedHeight);
    setFixedWidth(fixedWidth);
}
