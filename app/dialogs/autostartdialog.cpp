#include "app/dialogs/autostartdialog.h"

#include "app/numberfield.h"
#include "views/typednumber.h"

#include "sensors/quvixsensor.h"
#include "ui_autostartdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>

#include <algorithm>

namespace {

struct ParameterChoice {
    const char* name;
    int id;
    const char* unit;
};

// The quantities a trigger can watch, in list order, with their
// measured-parameter ids and the units their thresholds are in.
const ParameterChoice parameterChoices[] = {
    {"Voltage", 0, "Volts"}, {"Current", 1, "Amps"}, {"Power", 5, "Watts"}};

constexpr int toolTipMilliseconds = 2000;

QString rangeToolTip(double minimum, double maximum)
{
    return QStringLiteral("Min: %1, Max: %2")
        .arg(QString::number(minimum, 'g', 6), QString::number(maximum, 'g', 6));
}

struct ThresholdRange {
    double minimum;
    double maximum;
};

ThresholdRange thresholdRange(const QString& parameterText)
{
    if (parameterText.contains(QLatin1String("Voltage")))
        return {0.0, 1e10};
    if (parameterText.contains(QLatin1String("Power")))
        return {-100000.0, 1e19};
    return {-100000.0, 1e10};
}

void setThresholdRange(QDoubleSpinBox* box, const QString& parameterText)
{
    const ThresholdRange range = thresholdRange(parameterText);
    box->setRange(range.minimum, range.maximum);
    box->setToolTip(rangeToolTip(range.minimum, range.maximum));
}

void setUnitLabel(QLabel* label, int parameterId)
{
    for (const ParameterChoice& choice : parameterChoices)
        if (choice.id == parameterId)
            label->setText(QString::fromLatin1(choice.unit));
}

// The width that shows every unit whole in the label's font.
int widestUnitWidth(const QLabel& label)
{
    int widest = 0;
    for (const ParameterChoice& choice : parameterChoices)
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(QString::fromLatin1(choice.unit)));
    const QMargins frame = label.contentsMargins();
    return widest + std::max(0, label.indent()) + 2 * label.margin() + frame.left() + frame.right();
}

// The width that shows every entry of the list whole: the widest entry in
// the room the style leaves beside the arrow, less the pixel the shown
// text keeps either side. The list's own size hint measures its entries'
// ink, which can be a pixel narrower than their advance.
int listWidth(const QComboBox& list)
{
    QStyleOptionComboBox option;
    option.initFrom(&list);
    option.editable = list.isEditable();
    option.frame = list.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        list.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &list);
    int widest = 0;
    for (int entry = 0; entry < list.count(); ++entry)
        widest = std::max(widest, list.fontMetrics().horizontalAdvance(list.itemText(entry)));
    return widest + 2 + option.rect.width() - field.width();
}

// The box's text for `value`, as it shows it.
QString numberText(const QDoubleSpinBox& box, double value)
{
    QLocale locale = box.locale();
    if (!box.isGroupSeparatorShown())
        locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return box.prefix() + locale.toString(value, 'f', box.decimals()) + box.suffix();
}

// The width that shows every number from `minimum` to `maximum` whole in
// the box: the room its edit needs for the wider end, in the box's frame
// as the toolkit sizes a spin box around its edit.
int numberFieldWidth(const QDoubleSpinBox& box, double minimum, double maximum)
{
    const auto* edit = box.findChild<const QLineEdit*>();
    if (edit == nullptr)
        return box.width();
    // QLineEdit keeps two pixels either side of its text and one for the
    // cursor after it.
    const QMargins margins = edit->textMargins();
    int widest = 0;
    for (const double end : {minimum, maximum})
        widest = std::max(widest, edit->fontMetrics().horizontalAdvance(numberText(box, end)) + 1 + 2 * 2 +
                                      margins.left() + margins.right());
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.frame = box.hasFrame();
    option.buttonSymbols = box.buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField;
    if (box.buttonSymbols() != QAbstractSpinBox::NoButtons)
        option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    return box.style()
        ->sizeFromContents(QStyle::CT_SpinBox, &option, QSize(widest, box.height()), &box)
        .width();
}

void setUpSecondsBox(QDoubleSpinBox* box, double minimum, double maximum, int decimals)
{
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setDecimals(decimals);
    box->setRange(minimum, maximum);
    box->setToolTip(rangeToolTip(minimum, maximum));
    box->setToolTipDuration(toolTipMilliseconds);
}

// The box's number as the program writes it whatever the user's locale, so
// that it reads back on any machine.
QString storedNumber(const QDoubleSpinBox* box)
{
    return QLocale::c().toString(box->value(), 'f', box->decimals());
}

// A box's number is kept only where the box takes its text: the number it
// held before stays rather than the last one taken while typing.
void keepNumber(QSettings& settings, const QString& key, const QDoubleSpinBox* box)
{
    if (box->hasAcceptableInput())
        settings.setValue(key, storedNumber(box));
}

NumberField fieldOf(QDoubleSpinBox* box, const QString& unit)
{
    return NumberField(*box, box->accessibleName(), unit);
}

// Numbers are stored in the C form; values stored before were the box's
// displayed text in the user's locale ("0,500"), so that form is accepted
// too. Anything else reads as 0.
double readStoredNumber(const QSettings& settings, const QString& key)
{
    const QString text = settings.value(key).toString().trimmed();
    bool ok = false;
    // QString::toDouble takes no group separators, so "0,500" is not 500.
    const double value = text.toDouble(&ok);
    if (ok)
        return value;
    return TypedNumber::readKept(text).value_or(0.0);
}

} // namespace

autoStartDialog::autoStartDialog(QuvixSensor* sensor, QWidget* parent, bool /*interactive*/)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_autoStartDialog>())
    , m_sensor(sensor)
{
    m_ui->setupUi(this);
    setupControls();
    loadSettings();
    setFixedSize(1027, 585);
    widenCutTexts();
    fitNumberFields();
    fitUnitLabels();
    placeListCaptions();
    connect(m_ui->thresholdStop, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &autoStartDialog::useDifferentThresholds);
    connect(m_ui->stopParameter, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &autoStartDialog::useDifferentThresholds);
    connect(m_ui->stopOver, &QRadioButton::clicked, this, &autoStartDialog::useDifferentThresholds);
    connect(m_ui->stopBelow, &QRadioButton::clicked, this, &autoStartDialog::useDifferentThresholds);
}

autoStartDialog::~autoStartDialog() = default;

void autoStartDialog::widenCutTexts()
{
    // The places were measured for a narrower font than this system's: a
    // choice, a list or the frequency caption whose text no longer fits
    // grows to the right, and one that then passes the dialog's edge moves
    // left by what it passes. The lists have their entries by now.
    const int visibleRight = width() - m_ui->imageFrame->x();
    QList<QPair<QWidget*, int>> texts;
    for (QRadioButton* button : m_ui->imageFrame->findChildren<QRadioButton*>())
        texts.append({button, button->sizeHint().width()});
    for (QComboBox* list : m_ui->imageFrame->findChildren<QComboBox*>())
        texts.append({list, listWidth(*list)});
    texts.append({m_ui->label_37, m_ui->label_37->sizeHint().width()});
    for (const auto& [control, needed] : qAsConst(texts)) {
        QRect place = control->geometry();
        place.setWidth(std::max(place.width(), needed));
        if (place.right() >= visibleRight)
            place.moveRight(visibleRight - 1);
        control->setGeometry(place);
    }
}

void autoStartDialog::fitNumberFields()
{
    // Each field is as wide as the widest number it takes, a threshold
    // whichever parameter it is in, so that choosing one moves nothing. A
    // threshold grows away from the mirror button between the two, and its
    // parameter list, further out on the same line, makes way; the seconds
    // fields grow to the right.
    const auto widen = [](QDoubleSpinBox* field, int width, bool towardsLeft) {
        QRect place = field->geometry();
        if (width <= place.width())
            return;
        if (towardsLeft)
            place.setLeft(place.right() - width + 1);
        else
            place.setWidth(width);
        field->setGeometry(place);
    };
    for (QDoubleSpinBox* threshold : {m_ui->thresholdStart, m_ui->thresholdStop}) {
        int width = 0;
        for (const ParameterChoice& choice : parameterChoices) {
            const ThresholdRange range = thresholdRange(QString::fromLatin1(choice.name));
            width = std::max(width, numberFieldWidth(*threshold, range.minimum, range.maximum));
        }
        widen(threshold, width, threshold == m_ui->thresholdStart);
    }
    for (QDoubleSpinBox* seconds : {m_ui->scanDuration, m_ui->preDuration, m_ui->postDuration})
        widen(seconds, numberFieldWidth(*seconds, seconds->minimum(), seconds->maximum()), false);

    constexpr int listGap = 8;
    QComboBox* startList = m_ui->startParameter;
    const int startListRight = m_ui->thresholdStart->x() - listGap - 1;
    if (startList->geometry().right() > startListRight)
        startList->move(startListRight - startList->width() + 1, startList->y());
    QComboBox* stopList = m_ui->stopParameter;
    const int stopListLeft = m_ui->thresholdStop->geometry().right() + listGap + 1;
    if (stopList->x() < stopListLeft)
        stopList->move(stopListLeft, stopList->y());
}

void autoStartDialog::fitUnitLabels()
{
    // Each label was as wide as the unit the form shows first; it takes the
    // width of the widest unit the lists offer, centred on the picture's
    // brackets, which are drawn wide enough for it at desktop font sizes.
    for (QLabel* label : {m_ui->startUnitLabel, m_ui->stopUnitLabel}) {
        const QRect place = label->geometry();
        const int width = std::max(place.width(), widestUnitWidth(*label));
        label->setFixedWidth(width);
        label->move(place.x() + (place.width() - width) / 2, place.y());
    }
}

void autoStartDialog::captionLists()
{
    // The lists stand over the picture with no caption, and a screen reader
    // announces a list by its current entry, naming it only by its label.
    for (QComboBox* list : {m_ui->startParameter, m_ui->stopParameter, m_ui->stopCondition}) {
        auto* caption = new QLabel(list->accessibleName(), list->parentWidget());
        caption->setBuddy(list);
        caption->adjustSize();
        m_listCaptions.append(caption);
    }
}

void autoStartDialog::placeListCaptions()
{
    // Above the parameter lists; beside the stop condition, whose place
    // above holds the picture's duration arrow.
    for (QLabel* caption : qAsConst(m_listCaptions)) {
        const QRect list = caption->buddy()->geometry();
        if (caption->buddy() == m_ui->stopCondition)
            caption->move(list.right() + 6, list.center().y() - caption->height() / 2);
        else
            caption->move(list.left(), list.top() - caption->height() - 2);
    }
}

QString autoStartDialog::settingsGroup() const
{
    return m_sensor != nullptr ? m_sensor->displayName() : QString();
}

void autoStartDialog::setupControls()
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Each list's first item fires the bound slots, which set the parameter
    // ids, unit labels and threshold ranges for "Voltage".
    for (const ParameterChoice& choice : parameterChoices) {
        m_ui->startParameter->addItem(QString::fromLatin1(choice.name), choice.id);
        m_ui->stopParameter->addItem(QString::fromLatin1(choice.name), choice.id);
    }
    captionLists();
    for (QDoubleSpinBox* threshold : {m_ui->thresholdStart, m_ui->thresholdStop}) {
        threshold->setButtonSymbols(QAbstractSpinBox::NoButtons);
        threshold->setDecimals(3);
        threshold->setToolTipDuration(toolTipMilliseconds);
    }
    setUpSecondsBox(m_ui->scanDuration, 1.0, 18000.0, 1);
    setUpSecondsBox(m_ui->preDuration, 0.0, 600.0, 0);
    setUpSecondsBox(m_ui->postDuration, 0.0, 600.0, 0);
    if (m_sensor == nullptr)
        return;
    const int frequencyCount = m_sensor->enabledFrequencyCount();
    for (int n = 0; n < frequencyCount; ++n)
        m_ui->frequencyBox->addItem(QString::asprintf("%05.2f MHz", m_sensor->enabledFrequency(n)), n);
}

void autoStartDialog::loadSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());

    m_ui->startParameter->setCurrentIndex(settings.value(QStringLiteral("startparameterindex"), 0).toInt());
    on_startParameter_currentIndexChanged(m_ui->startParameter->currentIndex());
    m_ui->thresholdStart->setValue(readStoredNumber(settings, QStringLiteral("startthresholdvalue")));
    setThresholdRange(m_ui->thresholdStart, m_ui->startParameter->currentText());
    m_ui->preDuration->setValue(readStoredNumber(settings, QStringLiteral("preduration")));
    m_ui->scanDuration->setValue(settings.value(QStringLiteral("scanduration"), 0.0).toDouble());

    m_ui->stopCondition->setCurrentIndex(settings.value(QStringLiteral("stopcondition"), 1).toInt());
    on_stopCondition_currentTextChanged(m_ui->stopCondition->currentText());
    m_ui->stopParameter->setCurrentIndex(settings.value(QStringLiteral("stopparameterindex"), 0).toInt());
    on_stopParameter_currentIndexChanged(m_ui->stopParameter->currentIndex());
    m_ui->thresholdStop->setValue(readStoredNumber(settings, QStringLiteral("stopthresholdvalue")));
    setThresholdRange(m_ui->thresholdStop, m_ui->stopParameter->currentText());
    m_ui->postDuration->setValue(readStoredNumber(settings, QStringLiteral("postduration")));

    if (settings.value(QStringLiteral("continuemonitoring"), true).toBool())
        m_ui->continueMonitoring->setChecked(true);
    else
        m_ui->stopMonitoring->setChecked(true);
}

void autoStartDialog::saveSettings()
{
    QSettings settings;
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("startparameterindex"), m_ui->startParameter->currentIndex());
    keepNumber(settings, QStringLiteral("startthresholdvalue"), m_ui->thresholdStart);
    keepNumber(settings, QStringLiteral("preduration"), m_ui->preDuration);
    settings.setValue(QStringLiteral("stopcondition"), m_ui->stopCondition->currentIndex());
    if (m_ui->scanDuration->hasAcceptableInput())
        settings.setValue(QStringLiteral("scanduration"), m_ui->scanDuration->value());
    settings.setValue(QStringLiteral("stopparameterindex"), m_ui->stopParameter->currentIndex());
    keepNumber(settings, QStringLiteral("stopthresholdvalue"), m_ui->thresholdStop);
    keepNumber(settings, QStringLiteral("postduration"), m_ui->postDuration);
    settings.setValue(QStringLiteral("continuemonitoring"), m_ui->continueMonitoring->isChecked());
}

int autoStartDialog::frequencyIndex() const
{
    return m_ui->frequencyBox->currentIndex();
}

bool autoStartDialog::continueMonitoring() const
{
    return m_ui->continueMonitoring->isChecked();
}

int autoStartDialog::startParameterIndex() const
{
    return m_startParameter;
}

double autoStartDialog::startThreshold() const
{
    return m_ui->thresholdStart->value();
}

bool autoStartDialog::startOver() const
{
    return m_startOver;
}

int autoStartDialog::stopParameterIndex() const
{
    return m_stopParameter;
}

double autoStartDialog::stopThreshold() const
{
    return m_ui->thresholdStop->value();
}

bool autoStartDialog::stopOver() const
{
    return m_stopOver;
}

double autoStartDialog::scanDuration() const
{
    return m_stopByDuration ? m_ui->scanDuration->value() : 0.0;
}

double autoStartDialog::preDuration() const
{
    return m_ui->preDuration->value();
}

double autoStartDialog::postDuration() const
{
    return m_ui->postDuration->value();
}

void autoStartDialog::toggleDuration(bool byDuration)
{
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->stopOver), static_cast<QWidget*>(m_ui->stopBelow),
          static_cast<QWidget*>(m_ui->stopParameter), static_cast<QWidget*>(m_ui->thresholdStop)})
        control->setEnabled(!byDuration);
}

QList<NumberField> autoStartDialog::numberFieldsInUse() const
{
    const QString seconds = QStringLiteral("s");
    QList<NumberField> fields{fieldOf(m_ui->thresholdStart, m_ui->startUnitLabel->text()),
                              fieldOf(m_ui->preDuration, seconds)};
    if (m_stopByDuration)
        fields.append(fieldOf(m_ui->scanDuration, seconds));
    else
        fields +=
            {fieldOf(m_ui->thresholdStop, m_ui->stopUnitLabel->text()), fieldOf(m_ui->postDuration, seconds)};
    return fields;
}

void autoStartDialog::on_okButton_clicked()
{
    if (!NumberField::allAccepted(numberFieldsInUse(), this))
        return;
    saveSettings();
    accept();
}

void autoStartDialog::on_cancelButton_clicked()
{
    saveSettings();
    reject();
}

void autoStartDialog::on_startParameter_currentIndexChanged(int /*index*/)
{
    m_startParameter = m_ui->startParameter->currentData().toInt();
    setUnitLabel(m_ui->startUnitLabel, m_startParameter);
}

void autoStartDialog::on_stopParameter_currentIndexChanged(int /*index*/)
{
    m_stopParameter = m_ui->stopParameter->currentData().toInt();
    setUnitLabel(m_ui->stopUnitLabel, m_stopParameter);
}

void autoStartDialog::on_stopCondition_currentTextChanged(const QString& text)
{
    if (text.contains(QLatin1String("Duration"))) {
        showDurationControls();
        m_stopByDuration = true;
        leaveMirroredMode();
    } else if (text.contains(QLatin1String("Stop Threshold"))) {
        showStopThresholdControls();
        m_stopByDuration = false;
    }
}

void autoStartDialog::on_useSameThresholdsButton_clicked()
{
    m_ui->useSameThresholdsButton->setText(QStringLiteral("="));
    m_sameThresholds = true;
    m_stopByDuration = false;
    // Each copy that changes a value reaches useDifferentThresholds, which
    // judges the conditions as far as they have been copied.
    m_ui->thresholdStop->setValue(m_ui->thresholdStart->value());
    m_ui->stopParameter->setCurrentIndex(m_ui->startParameter->currentIndex());
    if (m_startOver) {
        m_ui->stopBelow->setChecked(true);
        m_stopOver = false;
    } else {
        m_ui->stopOver->setChecked(true);
        m_stopOver = true;
    }
}

void autoStartDialog::useDifferentThresholds()
{
    if (!m_sameThresholds)
        return;
    const bool stillMirrored = m_ui->startParameter->currentIndex() == m_ui->stopParameter->currentIndex() &&
                               m_ui->thresholdStart->value() == m_ui->thresholdStop->value() &&
                               m_ui->startOver->isChecked() == m_ui->stopBelow->isChecked();
    if (!stillMirrored)
        leaveMirroredMode();
}

void autoStartDialog::leaveMirroredMode()
{
    m_sameThresholds = false;
    m_ui->useSameThresholdsButton->setText(QStringLiteral("=>"));
}

void autoStartDialog::on_startOver_clicked()
{
    if (m_sameThresholds) {
        m_ui->stopBelow->setChecked(true);
        m_stopOver = false;
    }
    m_startOver = true;
}

void autoStartDialog::on_startBelow_clicked()
{
    if (m_sameThresholds) {
        m_ui->stopOver->setChecked(true);
        m_stopOver = true;
    }
    m_startOver = false;
}

void autoStartDialog::on_stopBelow_clicked()
{
    m_stopOver = false;
}

void autoStartDialog::on_stopOver_clicked()
{
    m_stopOver = true;
}

void autoStartDialog::on_startParameter_currentTextChanged(const QString& text)
{
    setThresholdRange(m_ui->thresholdStart, text);
}

void autoStartDialog::on_stopParameter_currentTextChanged(const QString& text)
{
    setThresholdRange(m_ui->thresholdStop, text);
}

void autoStartDialog::showDurationControls()
{
    m_ui->scanDuration->show();
    setStopThresholdControlsVisible(false);
}

void autoStartDialog::showStopThresholdControls()
{
    m_ui->scanDuration->hide();
    setStopThresholdControlsVisible(true);
}

void autoStartDialog::setStopThresholdControlsVisible(bool visible)
{
    for (QWidget* control :
         {static_cast<QWidget*>(m_ui->stopParameter), static_cast<QWidget*>(m_ui->stopOver),
          static_cast<QWidget*>(m_ui->stopBelow), static_cast<QWidget*>(m_ui->thresholdStop),
          static_cast<QWidget*>(m_ui->postDuration), static_cast<QWidget*>(m_ui->useSameThresholdsButton)})
        control->setVisible(visible);
    for (QLabel* caption : qAsConst(m_listCaptions))
        if (caption->buddy() == m_ui->stopParameter)
            caption->setVisible(visible);
}
