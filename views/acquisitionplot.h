#pragma once

#include <qwt_plot.h>

// The live-curve plot of an acquisition tab.
// GUI thread only; owned by the tab that shows it.
class AcquisitionPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit AcquisitionPlot(QWidget* parent = nullptr);

    // What its axes need, whatever the data. The base plot asks for 40
    // pixels per major tick, and the main window is never lower than its
    // pages' size hints: the tab's plot made it taller than a laptop screen.
    QSize sizeHint() const override;
    // No lower than its curves stay readable in: the left axis shows its
    // title whole, and the legend of two quantities' curves (the two a
    // triggered start draws, or a start's and one the user adds) takes at
    // most the lower half of the canvas. Lower, in the smallest window, the
    // title was cut at both ends and the legend lay over most of the curves.
    QSize minimumSizeHint() const override;
    // How many curves, each with its legend entry, a quantity drawn takes.
    void setCurvesPerQuantity(int curves);

private:
    int readableCanvasHeight() const;

    int m_curvesPerQuantity = 1;
};
