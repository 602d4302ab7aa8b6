// The sample-rate selector: rates and unit labels per entry, the three rate
// lists, hidden rows and the part accessors.

#include "views/sampleratewidget.h"

#include "support/comboroom.h"
#include "support/editroom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <limits>

namespace {

QComboBox* selector(SampleRateWidget& widget)
{
    return qobject_cast<QComboBox*>(widget.part(0));
}
QSpinBox* spin(SampleRateWidget& widget)
{
    return qobject_cast<QSpinBox*>(widget.part(2));
}
QString unitText(SampleRateWidget& widget, int part)
{
    return qobject_cast<QLabel*>(widget.part(part))->text();
}

QStringList entryTexts(SampleRateWidget& widget)
{
    QStringList texts;
    for (int i = 0; i < selector(widget)->count(); ++i)
        texts << selector(widget)->itemText(i);
    return texts;
}

struct EntryCase {
    const char* entry;
    int spinValue;
    int rate;
    const char* selectorUnit;
    const char* spinUnit;
    bool spinEnabled;
};

class SampleRateEntry : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(SampleRateEntry, GivesItsRateAndUnits)
{
    const EntryCase& c = GetParam();
    SampleRateWidget widget;
    // The spin value is set before the entry is chosen, so the "Set" case can read 750 back as its
    // rate.
    widget.setPartValue(2, c.spinValue);
    // Start from another entry, so the choice is a change.
    selector(widget)->setCurrentIndex(selector(widget)->findText("100"));
    // On a box that cannot be edited, setCurrentText only selects an existing entry with that
    // text, so the assertion below stops the case if the entry is missing.
    selector(widget)->setCurrentText(QString::fromUtf8(c.entry));
    ASSERT_EQ(selector(widget)->currentText(), QString::fromUtf8(c.entry));
    EXPECT_EQ(widget.rate(), c.rate);
    EXPECT_EQ(unitText(widget, 1), QString::fromUtf8(c.selectorUnit));
    EXPECT_EQ(unitText(widget, 3), QString::fromUtf8(c.spinUnit));
    EXPECT_EQ(spin(widget)->isEnabled(), c.spinEnabled);
}

// Seconds entries give their rate in milliseconds ("2" gives 2000), "Set" takes the spin box's 750
// and moves the "[ms]" unit to the spin's label, and "Max" gives 0 with both unit labels empty.
INSTANTIATE_TEST_SUITE_P(Entries, SampleRateEntry,
                         ::testing::Values(EntryCase{"2", 750, 2000, "[s ]", "", false},
                                           EntryCase{"1", 750, 1000, "[s ]", "", false},
                                           EntryCase{"333", 750, 333, "[ms]", "", false},
                                           EntryCase{"10", 750, 10, "[ms]", "", false},
                                           EntryCase{"Set", 750, 750, "", "[ms]", true},
                                           EntryCase{"Max", 750, 0, "", "", false}));

// The full list has ten entries with "Set" last, holding -1 as its data; the short list drops 50,
// 20, 10 and "Set", the network list drops "Max" as well, and loading the full list again brings
// back all ten.
TEST(SampleRateWidget, LoadsTheThreeLists)
{
    SampleRateWidget widget;
    EXPECT_EQ(entryTexts(widget),
              QStringList({"2", "1", "333", "200", "100", "50", "20", "10", "Max", "Set"}));
    EXPECT_EQ(selector(widget)->itemData(9).toInt(), -1);
    widget.loadShortRates();
    EXPECT_EQ(entryTexts(widget), QStringList({"2", "1", "333", "200", "100", "Max"}));
    widget.loadNetworkRates();
    EXPECT_EQ(entryTexts(widget), QStringList({"2", "1", "333", "200", "100"}));
    widget.loadFullRates();
    EXPECT_EQ(selector(widget)->count(), 10);
}

// -1 is the data of "Set", so setRate(-1) selects it, and 333 selects index 2; the network list
// holds neither -1 nor 0, so both calls leave "200" selected.
TEST(SampleRateWidget, SetRateSelectsTheMatchingEntryOrKeepsTheSelection)
{
    SampleRateWidget widget;
    widget.setRate(-1);
    EXPECT_EQ(selector(widget)->currentText(), "Set");
    widget.setRate(333);
    EXPECT_EQ(widget.partValue(0), 2);

    widget.loadNetworkRates();
    widget.setRate(200);
    widget.setRate(-1);
    EXPECT_EQ(selector(widget)->currentText(), "200");
    widget.setRate(0);
    EXPECT_EQ(widget.rate(), 200);
}

// The appended "100 again" carries the same data 100 as the list's own entry, and the test expects
// the later one, at the last index, to be selected.
TEST(SampleRateWidget, SetRateTakesTheLastOfSeveralMatches)
{
    SampleRateWidget widget;
    selector(widget)->addItem("100 again", 100);
    widget.setRate(100);
    EXPECT_EQ(widget.partValue(0), selector(widget)->count() - 1);
}

// A negative row counts back from the end, so with ten rows -1 is "Set" and 0 is "2".
TEST(SampleRateWidget, HidesRowsCountedFromEitherEnd)
{
    SampleRateWidget widget;
    auto* list = qobject_cast<QListView*>(selector(widget)->view());
    ASSERT_NE(list, nullptr);
    widget.setRateRowHidden(-1, true);
    EXPECT_TRUE(list->isRowHidden(9)); // "Set"
    widget.setRateRowHidden(0, true);
    EXPECT_TRUE(list->isRowHidden(0));
    widget.setRateRowHidden(-1, false);
    EXPECT_FALSE(list->isRowHidden(9));
    widget.setRateRowHidden(0, false);
    EXPECT_FALSE(list->isRowHidden(0));
    // A row as far from the end as there are entries is outside too.
    for (int outside : {10, -10, -11, 100, std::numeric_limits<int>::min()}) {
        // After each out-of-range row is given, all ten rows are checked, so a value that wrapped
        // onto a real row would be caught; the smallest int is included because it cannot be
        // negated in int.
        widget.setRateRowHidden(outside, true);
        for (int row = 0; row < 10; ++row)
            EXPECT_FALSE(list->isRowHidden(row)) << outside << " hid " << row;
    }
}

// A hidden entry is no choice: neither keys nor the wheel over the closed box
// nor a stored index reach it, and it is one again once shown.
TEST(SampleRateWidget, AHiddenEntryIsReachedByNoKeyWheelOrIndex)
{
    SampleRateWidget widget;
    QComboBox* box = selector(widget);
    // "Max" sits just before "Set", so once "Set" is hidden, every step that goes down or to the
    // end has no visible entry left to reach.
    const int maxIndex = box->findText(QStringLiteral("Max"));
    ASSERT_EQ(maxIndex, box->count() - 2);
    widget.setRateRowHidden(-1, true);
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"Down", [&] { QTest::keyClick(box, Qt::Key_Down); }},
        {"End", [&] { QTest::keyClick(box, Qt::Key_End); }},
        {"PageDown", [&] { QTest::keyClick(box, Qt::Key_PageDown); }},
        {"wheel",
         [&] {
             // A vertical angle delta of -120 is one wheel notch toward the user, which moves a
             // closed box to the next entry down.
             QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(box, &wheel);
         }},
        {"index", [&] { widget.setPartValue(0, box->count() - 1); }},
        {"negative index", [&] { widget.setPartValue(0, -1); }},
    };
    // Each step starts again from "Max", so a step that moved the selection cannot hide a failure
    // in the step after it.
    for (const auto& step : steps) {
        box->setCurrentIndex(maxIndex);
        step.second();
        EXPECT_EQ(widget.partValue(0), maxIndex) << step.first;
        EXPECT_EQ(box->currentText(), QStringLiteral("Max")) << step.first;
        EXPECT_EQ(widget.rate(), 0) << step.first;
    }
    // Once "Set" is shown again, the same Down key from "Max" reaches it, which proves the earlier
    // steps were stopped by the hidden row and not by the key itself.
    widget.setRateRowHidden(-1, false);
    box->setCurrentIndex(maxIndex);
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->currentText(), SampleRateWidget::setEntryText());
}

// Values outside 10 to 5000 are clamped rather than refused: 5 reads back as 10 and 9000 as 5000.
TEST(SampleRateWidget, SpinBoxAcceptsTenToFiveThousandWithoutButtons)
{
    SampleRateWidget widget;
    EXPECT_EQ(spin(widget)->minimum(), 10);
    EXPECT_EQ(spin(widget)->maximum(), 5000);
    EXPECT_EQ(spin(widget)->buttonSymbols(), QAbstractSpinBox::NoButtons);
    EXPECT_EQ(spin(widget)->toolTip(), "Sample rate must be 'Set' in order to enable this input");
    widget.setPartValue(2, 5);
    EXPECT_EQ(widget.partValue(2), 10);
    widget.setPartValue(2, 9000);
    EXPECT_EQ(widget.partValue(2), 5000);
}

// Only parts 0 and 2 take a value. The labels at 1 and 3 and the indices -1 and 4 leave the
// selected index as it was, and an index past the entries is ignored.
TEST(SampleRateWidget, PartsOutsideZeroToThreeDoNothing)
{
    SampleRateWidget widget;
    const int index = widget.partValue(0);
    for (int outside : {-1, 1, 3, 4}) {
        widget.setPartValue(outside, 5);
        EXPECT_EQ(widget.partValue(0), index);
    }
    widget.setPartValue(0, 42); // beyond the entries
    EXPECT_EQ(widget.partValue(0), index);
    // A label part has no value and reads -1, as an index outside the parts does.
    EXPECT_EQ(widget.partValue(1), -1);
    EXPECT_EQ(widget.partValue(4), -1);
    EXPECT_EQ(widget.part(4), nullptr);
    EXPECT_EQ(widget.part(-1), nullptr);
    // Enabling or showing an index outside the parts is ignored, while disabling label 1 affects
    // that label alone and leaves the selector enabled.
    widget.setPartEnabled(4, false);
    widget.setPartVisible(-1, false);
    widget.setPartEnabled(1, false);
    EXPECT_FALSE(widget.part(1)->isEnabled());
    EXPECT_TRUE(widget.part(0)->isEnabled());
}

// The caption is found by its text, since it is not one of the numbered parts.
TEST(SampleRateWidget, StackedAndOneRowLayoutsHoldAllParts)
{
    for (bool stacked : {true, false}) {
        SampleRateWidget widget(nullptr, stacked);
        widget.resize(widget.sizeHint());
        widget.show();
        const QLabel* caption = nullptr;
        for (const QLabel* label : widget.findChildren<QLabel*>())
            if (label->text() == "Sample Rate")
                caption = label;
        ASSERT_NE(caption, nullptr);
        const int selectorTop = widget.part(0)->geometry().top();
        const int spinTop = widget.part(2)->geometry().top();
        // Stacked, the caption sits above the selector and the selector above the spin box; on one
        // row, the caption, selector, unit and spin box run left to right.
        if (stacked) {
            EXPECT_LT(caption->geometry().bottom(), selectorTop);
            EXPECT_LT(widget.part(0)->geometry().bottom(), spinTop);
        } else {
            EXPECT_LT(caption->geometry().right(), widget.part(0)->geometry().left());
            EXPECT_LT(widget.part(1)->geometry().right(), widget.part(2)->geometry().left());
        }
    }
}

// Each list in both layouts, squeezed to the least room its layout allows:
// no rate is cut by the arrow, nor the largest typed rate by the frame.
TEST(SampleRateWidget, ShowsEveryRateWholeInTheLeastRoom)
{
    const std::function<void(SampleRateWidget&)> lists[] = {
        [](SampleRateWidget& widget) { widget.loadFullRates(); },
        [](SampleRateWidget& widget) { widget.loadShortRates(); },
        [](SampleRateWidget& widget) { widget.loadNetworkRates(); },
    };
    for (bool stacked : {false, true}) {
        for (const auto& load : lists) {
            SampleRateWidget widget(nullptr, stacked);
            load(widget);
            // 5000 is the spin box's maximum, the widest value it can show, so the typed rate is
            // measured at its worst case.
            widget.setPartValue(2, 5000);
            widget.show();
            // The widget is shown first and then squeezed to its minimum size hint. Flushing the
            // posted layout requests makes the children take their final geometry before anything
            // is measured.
            widget.resize(widget.minimumSizeHint());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const QStringList cut = comboroom::cutEntries(*selector(widget));
            EXPECT_TRUE(cut.isEmpty())
                << (stacked ? "stacked: " : "one row: ") << cut.join(QStringLiteral(", ")).toStdString();
            const QLineEdit* typed = spin(widget)->findChild<QLineEdit*>();
            ASSERT_NE(typed, nullptr);
            EXPECT_TRUE(editroom::showsWhole(*typed))
                << typed->displayText().toStdString() << " in " << editroom::textRoom(*typed);
        }
    }
}

// Each unit the labels show beside the list and the spin box is whole at a
// large desktop font too, as each list entry puts it there.
TEST(SampleRateWidget, ShowsEveryUnitWholeAtALargeFont)
{
    // The application font is saved here and put back once the widget has gone, so the larger font
    // does not carry over into later tests.
    const QFont platformFont = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 12));
    {
        SampleRateWidget widget;
        widget.show();
        for (int entry = 0; entry < selector(widget)->count(); ++entry) {
            selector(widget)->setCurrentIndex(entry);
            for (const int part : {1, 3}) {
                const auto* label = qobject_cast<QLabel*>(widget.part(part));
                // A label's text fits when its width plus the margin on both sides is no wider
                // than its contents rect.
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin(),
                          label->contentsRect().width())
                    << selector(widget)->currentText().toStdString() << ": " << label->text().toStdString();
            }
        }
    }
    QApplication::setFont(platformFont);
}

} // namespace
