#include "views/acquisitionplot.h"

#include <qwt_plot_layout.h>
#include <qwt_plot_legenditem.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include <QFontMetrics>
#include <QtMath>

#include <algorithm>

AcquisitionPlot::AcquisitionPlot(QWidget* parent)
    : QwtPlot(parent)
{
}

QSize AcquisitionPlot::sizeHint() const
{
    return minimumSizeHint();
}

void AcquisitionPlot::setCurvesPerQuantity(int curves)
{
    m_curvesPerQuantity = std::max(1, curves);
    updateGeometry();
}

QSize AcquisitionPlot::minimumSizeHint() const
{
    QSize hint = QwtPlot::minimumSizeHint();
    // Under the canvas only the bottom axis; the left axis beside it is
    // aligned with the canvas, up to a pixel or two shorter.
    const QMargins margins = contentsMargins();
    const int around = margins.top() + margins.bottom() + axisWidget(xBottom)->minimumSizeHint().height() + 2;
    hint.setHeight(std::max(hint.height(), readableCanvasHeight() + around));
    return hint;
}

int AcquisitionPlot::readableCanvasHeight() const
{
    // The axis draws its title between the room it keeps for the labels at
    // the ends of its scale.
    const QwtScaleWidget& left = *axisWidget(yLeft);
    const int title =
        qCeil(left.title().textSize(left.font()).width()) + left.startBorderDist() + left.endBorderDist();
    const int legendEntries = 2 * m_curvesPerQuantity;
    int legend = 0;
    for (const QwtPlotItem* item : itemList(QwtPlotItem::Rtti_PlotLegend)) {
        const auto& legendItem = static_cast<const QwtPlotLegendItem&>(*item);
        const int entry = QFontMetrics(legendItem.font()).height() + 2 * legendItem.itemMargin();
        legend = legendEntries * entry + (legendEntries - 1) * legendItem.spacing() +
                 2 * (legendItem.margin() + legendItem.borderPen().width() + 1);
    }
    return std::max(title, 2 * legend);
}
