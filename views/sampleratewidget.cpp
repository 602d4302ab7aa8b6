/*
 * Builds a sample-rate chooser: a combo box of preset rates whose item data is the rate in
 * milliseconds, plus a spin box for a typed rate that is enabled only while the "Set" entry is
 * current. The constructor lays out the caption, selector, unit labels and spin box either stacked
 * in a grid or in one row. It then connects the selector's text changes to selectorTextChanged and
 * loads the full list. rate() reads the spin box under "Set" and the entry's data otherwise.
 * Callers reach the four widgets by part number 0 to 3.
 */
#include "views/sampleratewidget.h"
#include "views/entryspinbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSpinBox>
#include <QStandardItemModel>

#include <algorithm>

namespace {

// The spin box's range, in the same milliseconds as the entries' data.
const int minimumSetRate = 10;
const int maximumSetRate = 5000;

// The selector shows secondsUnit for entries of 1000 or more, so 2000 appears as "2" with "[s ]".
const QString millisecondsUnit = QStringLiteral("[ms]");
const QString secondsUnit = QStringLiteral("[s ]");

// The usual width of a unit label, or the width of its widest unit in the
// label's font where that needs more: a larger desktop font cut "[ms]".
void fitUnitLabel(QLabel& label)
{
    const QFontMetrics metrics = label.fontMetrics();
    const int widest =
        std::max(metrics.horizontalAdvance(millisecondsUnit), metrics.horizontalAdvance(secondsUnit));
    const QMargins frame = label.contentsMargins();
    // Never narrower than 30 pixels, even when the widest unit plus margins and frame needs less.
    label.setFixedWidth(std::max(30, widest + 2 * label.margin() + frame.left() + frame.right()));
}

} // namespace

SampleRateWidget::SampleRateWidget(QWidget* parent, bool stacked)
    : QWidget(parent)
    , m_selector(new QComboBox(this))
    , m_selectorUnit(new QLabel(this))
    , m_spin(new EntryIntSpinBox(this))
    , m_spinUnit(new QLabel(this))
    , m_caption(new QLabel(tr("Sample Rate"), this))
{
    // As wide as the widest rate of the list loaded needs in the font in
    // use, and no wider: a fixed pixel width cuts "100" short under the arrow
    // in larger fonts. The width follows list and font changes by itself.
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Fixed horizontally so a layout never stretches the box past what its contents need.
    m_selector->setSizePolicy(QSizePolicy::Fixed, m_selector->sizePolicy().verticalPolicy());
    // A list view of our own, so single rows can be hidden.
    m_selector->setView(new QListView(m_selector));
    fitUnitLabel(*m_selectorUnit);
    m_spin->setRange(minimumSetRate, maximumSetRate);
    m_spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Room for the largest rate it takes, whatever the font.
    m_spin->setSizePolicy(QSizePolicy::Fixed, m_spin->sizePolicy().verticalPolicy());
    // The tooltip names the same text the selector compares against, so it stays right if that
    // text changes.
    m_spin->setToolTip(tr("Sample rate must be '%1' in order to enable this input").arg(setEntryText()));
    fitUnitLabel(*m_spinUnit);
    m_caption->setBuddy(m_selector);
    m_spin->setAccessibleName(tr("Set Sample Rate"));

    if (stacked) {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(m_caption, 0, 0, 1, 2);
        grid->addWidget(m_selector, 1, 0);
        grid->addWidget(m_selectorUnit, 1, 1, Qt::AlignLeft);
        grid->addWidget(m_spin, 2, 0);
        grid->addWidget(m_spinUnit, 2, 1, Qt::AlignLeft);
    } else {
        auto* row = new QHBoxLayout(this);
        row->addWidget(m_caption);
        row->addWidget(m_selector);
        row->addWidget(m_selectorUnit);
        row->addWidget(m_spin);
        row->addWidget(m_spinUnit);
    }

    // Connected before the list loads: the first item added to the empty box becomes current and
    // emits the signal, so the unit labels are set from the start.
    connect(m_selector, &QComboBox::currentTextChanged, this, &SampleRateWidget::selectorTextChanged);
    loadFullRates();
}

const QString& SampleRateWidget::setEntryText()
{
    static const QString text = QStringLiteral("Set");
    return text;
}

int SampleRateWidget::rate() const
{
    // Under "Set" the spin box's value, which stays within 10 to 5000.
    if (m_selector->currentText() == setEntryText())
        return m_spin->value();
    return currentEntryRate();
}

int SampleRateWidget::currentEntryRate() const
{
    // "Max" gives 0 and "Set" gives -1; with no current item the invalid data reads as 0.
    return m_selector->currentData().toInt();
}

void SampleRateWidget::setRate(int milliseconds)
{
    // Leaves the selection as it was when no entry has the rate; for example, 50 after
    // loadShortRates. A -1 selects "Set" in the full list.
    for (int i = m_selector->count() - 1; i >= 0; --i) {
        if (m_selector->itemData(i).toInt() == milliseconds) {
            m_selector->setCurrentIndex(i);
            return;
        }
    }
}

template <size_t N> void SampleRateWidget::loadRates(const RateEntry (&entries)[N])
{
    m_selector->clear();
    for (const RateEntry& entry : entries) {
        // A negative rate marks the entry typed into the spin box, and its text always comes from
        // setEntryText so that rate() and selectorTextChanged recognise it.
        const QString text = entry.milliseconds < 0 ? setEntryText() : QString::fromLatin1(entry.text);
        m_selector->addItem(text, entry.milliseconds);
    }
}

void SampleRateWidget::loadFullRates()
{
    static const RateEntry full[] = {{"2", 2000}, {"1", 1000}, {"333", 333}, {"200", 200}, {"100", 100},
                                     {"50", 50},  {"20", 20},  {"10", 10},   {"Max", 0},   {"Set", -1}};
    loadRates(full);
}

void SampleRateWidget::loadShortRates()
{
    static const RateEntry shortList[] = {{"2", 2000},  {"1", 1000},  {"333", 333},
                                          {"200", 200}, {"100", 100}, {"Max", 0}};
    loadRates(shortList);
}

void SampleRateWidget::loadNetworkRates()
{
    static const RateEntry network[] = {{"2", 2000}, {"1", 1000}, {"333", 333}, {"200", 200}, {"100", 100}};
    loadRates(network);
}

void SampleRateWidget::setRateRowHidden(int row, bool hidden)
{
    const int count = m_selector->count();
    // A negative row counts from the end: with 10 entries, -1 is index 9 and -10 is index 0, while
    // 10 or -11 is ignored.
    if (row >= count || row <= -count)
        return;
    const int index = row < 0 ? count + row : row;
    // Null if the view was replaced by one that is not a list view; the entry is then only
    // disabled.
    auto* list = qobject_cast<QListView*>(m_selector->view());
    if (list)
        list->setRowHidden(index, hidden);
    // Keys and the wheel over the closed box step over disabled entries
    // only: a row hidden from the list alone would still be reached there.
    if (auto* entries = qobject_cast<QStandardItemModel*>(m_selector->model()))
        if (QStandardItem* entry = entries->item(index))
            entry->setEnabled(!hidden);
}

bool SampleRateWidget::isChoice(int index) const
{
    const auto* entries = qobject_cast<const QStandardItemModel*>(m_selector->model());
    const QStandardItem* entry = entries ? entries->item(index) : nullptr;
    // False for an index out of range, where item() gives null, and for a row hidden through
    // setRateRowHidden.
    return entry && entry->isEnabled();
}

void SampleRateWidget::setPartValue(int part, int value)
{
    // Part 0 takes an index only when that row is a choice; parts 1 and 3 are labels and take no
    // value.
    if (part == 0) {
        if (isChoice(value))
            m_selector->setCurrentIndex(value);
    } else if (part == 2) {
        m_spin->setValue(value);
    }
}

int SampleRateWidget::partValue(int part) const
{
    if (part == 0)
        return m_selector->currentIndex();
    if (part == 2)
        return m_spin->value();
    // -1 for the labels and unknown parts, which part() also maps to null.
    return -1;
}

void SampleRateWidget::setPartVisible(int part, bool visible)
{
    if (QWidget* widget = this->part(part))
        widget->setVisible(visible);
}

void SampleRateWidget::setPartEnabled(int part, bool enabled)
{
    if (QWidget* widget = this->part(part))
        widget->setEnabled(enabled);
}

QWidget* SampleRateWidget::part(int part) const
{
    switch (part) {
    case 0:
        return m_selector;
    case 1:
        return m_selectorUnit;
    case 2:
        return m_spin;
    case 3:
        return m_spinUnit;
    default:
        return nullptr;
    }
}

void SampleRateWidget::selectorTextChanged(const QString& text)
{
    // Three cases: a positive rate puts its unit beside the selector; "Set" enables the spin box
    // with milliseconds; "Max" (0) or an empty box clears both units and disables the spin box.
    const int entryRate = currentEntryRate();
    if (entryRate > 0) {
        m_spin->setEnabled(false);
        m_spinUnit->clear();
        m_selectorUnit->setText(entryRate < 1000 ? millisecondsUnit : secondsUnit);
    } else if (text == setEntryText()) {
        m_spin->setEnabled(true);
        m_spinUnit->setText(millisecondsUnit);
        m_selectorUnit->clear();
    } else {
        m_spin->setEnabled(false);
        m_spinUnit->clear();
        m_selectorUnit->clear();
    }
}
