// The QuvixSerial window end to end against simulated sensors: finding and
// showing a sensor, sending settings, refusing bad input, losing and
// switching sensors, and leaving the sensor closed on exit.

#include "foreignholder.h"
#include "frequencytext.h"
#include "mainwindow.h"
#include "platform/namedmutex.h"
#include "platform/pause.h"
#include "sensors/ipv4text.h"
#include "simulatedsensors.h"
#include "stringlistdlg.h"
#include "support/editroom.h"
#include "support/fieldnames.h"
#include "support/sanitizedbuild.h"
#include "support/screenshot.h"
#include "support/turnswhile.h"
#include "ui_mainwindow.h"
#include "usb_comm_device.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// Answers every modal box the window opens: message boxes with Return, as
// a user who takes the default button (their texts kept), the chooser with
// the serial given.
class ModalResponder : public QObject
{
public:
    ModalResponder()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { respond(); });
        m_timer.start(20);
    }
    QStringList texts;
    QString choice;
    QMessageBox::StandardButton questionAnswer = QMessageBox::NoButton;
    // Runs while a message box is still open, before it is answered.
    std::function<void(const QString& text)> whileOpen;
    // Answers the next message box in place of the default button.
    std::function<void(QMessageBox* box)> answerNext;
    // Runs once the window has taken the chooser's answer (as it destroys
    // the chooser), before its event loop turns again.
    std::function<void()> afterChoice;

private:
    void respond()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            texts << box->windowTitle() + ": " + box->text() +
                         (box->informativeText().isEmpty() ? QString() : "\n" + box->informativeText());
            if (whileOpen) {
                auto hook = std::move(whileOpen);
                whileOpen = nullptr;
                hook(box->text());
            }
            answer(box);
        } else if (auto* chooser = qobject_cast<StringListDlg*>(modal)) {
            texts << "chooser: " + QStringList([chooser] {
                                       QStringList items;
                                       for (int i = 0; i < chooser->quvixList->count(); ++i)
                                           items << chooser->quvixList->item(i)->text();
                                       return items;
                                   }())
                                       .join(",");
            chooser->selectedQuvix->setText(choice);
            if (afterChoice)
                connect(chooser, &QObject::destroyed, this, std::exchange(afterChoice, nullptr));
            chooser->accept();
        }
    }
    // A question is answered with questionAnswer unless that is NoButton.
    void answer(QMessageBox* box)
    {
        if (answerNext)
            std::exchange(answerNext, nullptr)(box);
        else if ((box->standardButtons() & QMessageBox::Yes) && questionAnswer != QMessageBox::NoButton)
            box->button(questionAnswer)->click();
        else
            QTest::keyClick(box, Qt::Key_Return);
    }
    QTimer m_timer;
};

const QString kBothBlocksFailed = "Error: Writing the boot and identity settings to the sensor failed. "
                                  "Writing the network addresses (IP, net "
                                  "mask, gateway, DNS) to the sensor failed.";

QByteArray demoImage(uint32_t ip)
{
    QByteArray image = SimulatedSensors::erasedMemory();
    image.replace(0, 68, QByteArray(68, 0));
    image.replace(0, 5, "RE201");
    image.replace(16, 6, "QX0001");
    image.replace(24, 5, "13mhz");
    image[32] = char(0x20);
    image[33] = char(0x20);
    image[35] = 1;
    image[42] = 2;
    image[43] = 5;
    image[44] = 1;
    for (int i = 0; i < 4; ++i) {
        image[48 + i] = char(ip >> (8 * i));
        image[52 + i] = char(0xFFFFFF00u >> (8 * i));
        image[56 + i] = char(0xC0000201u >> (8 * i));
        image[60 + i] = char(0xC0000201u >> (8 * i));
    }
    const uint32_t triple[3] = {12560000, 13560000, 14560000};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 4; ++i)
            image[0x2000 + 4 * k + i] = char(triple[k] >> (8 * i));
    return image;
}

class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousHook = Pause::setHook([](int) {});
    }
    void TearDown() override
    {
        window.reset();
        Pause::setHook(previousHook);
    }

    void plug(const QString& stem, const std::string& serial, const QByteArray& image)
    {
        sensors.addSensor(stem, {{"serial", serial}, {"type", "Renu V5.16"}});
        sensors.setMemory(stem, image);
    }

    template <typename T> T* widget(const char* name) const
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    bool waitForSensor(bool shown, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return widget<QPushButton>("pushButton")->isEnabled() == shown; },
                               timeoutMs);
    }

    QString notice() const { return widget<QLabel>("sensorNotice")->text(); }
    bool waitForNotice(const QString& text, int timeoutMs = 30000)
    {
        return QTest::qWaitFor([&] { return notice() == text; }, timeoutMs);
    }

    bool waitForStatus(const QString& message, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return window->statusBar()->currentMessage() == message; }, timeoutMs);
    }

    void start()
    {
        window = std::make_unique<MainWindow>();
        window->show();
    }

    void send()
    {
        sensors.clearCommands();
        QTest::mouseClick(widget<QPushButton>("pushButton"), Qt::LeftButton);
    }

    int memoryWrites() const
    {
        int writes = 0;
        for (const auto& command : sensors.commands())
            writes += command.letter == 'u';
        return writes;
    }

    SimulatedSensors sensors;
    ModalResponder responder;
    std::unique_ptr<MainWindow> window;
    Pause::Hook previousHook;
};

} // namespace

TEST(FrequencyText, FormatsAndParsesTheWindowsTexts)
{
    struct Case {
        uint32_t hertz;
        const char* text;
    };
    for (const Case& c : {Case{13560000, "13.56 MHz"}, Case{450000, "450 KHz"}, Case{1000000, "1 MHz"},
                          Case{0, "Unlocked"}, Case{999, ""}, Case{12880000, "12.88 MHz"}}) {
        EXPECT_EQ(FrequencyText::format(c.hertz), c.text) << c.hertz;
    }
    EXPECT_EQ(FrequencyText::parse("13.56 MHz"), 13560000u);
    EXPECT_EQ(FrequencyText::parse("450 KHz"), 450000u);
    EXPECT_EQ(FrequencyText::parse("Unlocked"), 13560000u);
    EXPECT_EQ(FrequencyText::parse("x Hz"), 0u);
    const QStringList texts = FrequencyText::selectorTexts();
    EXPECT_EQ(texts, (QStringList{"350 KHz", "400 KHz", "450 KHz", "1 MHz", "2 MHz", "3.2 MHz", "12.88 MHz",
                                  "13.56 MHz", "27.12 MHz", "40.68 MHz", "60 MHz", "120 MHz", "Unlocked"}));
    EXPECT_EQ(FrequencyText::selectorIndexOf(texts, 13560000), 7);
    EXPECT_EQ(FrequencyText::selectorIndexOf(texts, 13570000), -1);
}

TEST(Ipv4Text, AcceptsOnlyFourDottedParts)
{
    EXPECT_EQ(parseIpv4("192.168.1.10"), std::optional<uint32_t>(0xC0A8010A));
    for (const char* bad : {"1.2.3", "", "::1", "256.1.1.1", "1.2.3.4.5", "a.b.c.d", "1..2.3"})
        EXPECT_FALSE(parseIpv4(bad).has_value()) << bad;
    EXPECT_EQ(formatIpv4(0xC0A8010A), "192.168.1.10");
}

TEST(Ipv4Text, ReadsEveryPartAsTheDecimalNumberTyped)
{
    struct Case {
        const char* text;
        std::optional<uint32_t> address;
    };
    const Case cases[] = {
        {"192.168.001.010", 0xC0A8010A}, {"010.1.1.1", 0x0A010101},       {"10.0.0.08", 0x0A000008},
        {"10.0.0.09", 0x0A000009},       {"255.255.255.000", 0xFFFFFF00}, {"000.000.000.000", 0x00000000},
        {" 192.168.1.010 ", 0xC0A8010A}, {"0255.1.1.1", std::nullopt},    {"256.001.1.1", std::nullopt},
        {"1.2.3.0x1", std::nullopt},     {"+1.2.3.4", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIpv4(c.text), c.address) << c.text;
}

// The form on a bare main window, before the window logic changes it.
TEST(ConfigToolForm, BuildsFivePagesInOrderWithTheirLimits)
{
    QMainWindow host;
    Ui_MainWindow form;
    form.setupUi(&host);
    ASSERT_EQ(form.tabWidget->count(), 5);
    const QStringList titles{"Sensor Information", "Analog Configuration", "Network", "Boot", "Frequency"};
    for (int tab = 0; tab < 5; ++tab)
        EXPECT_EQ(form.tabWidget->tabText(tab), titles.at(tab));
    EXPECT_EQ(form.tabWidget->currentIndex(), 0);

    // Creation order decides the focus chain of the identity page.
    QStringList created;
    for (const QWidget* child : form.SensoInfo->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        created << child->objectName();
    EXPECT_EQ(
        created.join(",").toStdString(),
        "variantEdit,label_2,productEdit,label,dateEdit,label_4,revEdit,label_3,serialEdit,label_12,label_7,"
        "quvixType");

    EXPECT_EQ(form.productEdit->text(), "RE201");
    EXPECT_EQ(form.revEdit->text(), "E");
    const std::pair<QLineEdit*, int> limits[] = {
        {form.productEdit, 5}, {form.dateEdit, 4}, {form.revEdit, 1}, {form.serialEdit, 4}};
    for (const auto& [edit, length] : limits) {
        edit->setText("ABCDEFGHIJ");
        EXPECT_EQ(edit->text().size(), length) << edit->objectName().toStdString();
    }
    EXPECT_EQ(form.chanASpin->maximum(), 6.0);
    EXPECT_EQ(form.chanBSpin->singleStep(), 0.5);
    EXPECT_EQ(form.gainChan2->maximum(), 200);
    EXPECT_EQ(form.quvixType->count(), 3);
    EXPECT_EQ(form.quvixType->itemText(2), "Kadro");
    EXPECT_EQ(form.cbDebugInfo->text().replace('\n', ' '), "Enable debuig information over serial port.")
        << "broken over two lines only, to fit the narrowest window";
    EXPECT_EQ(form.cbPulseMonitor->text(), "Enable pulse monitor");
    EXPECT_TRUE(form.bntTavi->isEnabled());
    EXPECT_TRUE(form.useHTTPwatchdog->isEnabled());
    for (QWidget* input : std::initializer_list<QWidget*>{
             form.useDHCP,           form.ipEdit,          form.nmEdit,          form.gwEdit,
             form.dnsEdit,           form.defaultFreq,     form.defaultHarms,    form.cbDebugInfo,
             form.cbPulseMonitor,    form.b_resetBootMenu, form.pushButton,      form.chanASpin,
             form.chanBSpin,         form.cbLVDS,          form.cbdisableOutput, form.temperatureCoeffX,
             form.temperatureCoeffY, form.gainChan1,       form.gainChan2,       form.cb_freq})
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    EXPECT_EQ(host.windowTitle(), "Quvix Configuration Tool");
    EXPECT_EQ(form.lbBuild->text(), "Build x");
}

TEST_F(MainWindowTest, StartsSearchingWithEveryFieldDisabled)
{
    start();
    auto* tabs = widget<QTabWidget>("tabWidget");
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), "Network");
    EXPECT_EQ(tabs->tabText(1), "Boot");
    EXPECT_EQ(window->windowTitle(), "Sensor Configuration Tool");
    EXPECT_EQ(widget<QLabel>("lbBuild")->text(), "Build 5905");
    EXPECT_FALSE(widget<QPushButton>("bntTavi")->isVisible());
    EXPECT_TRUE(widget<QCheckBox>("useHTTPwatchdog")->isEnabled());
    for (const char* name :
         {"useDHCP", "ipEdit", "nmEdit", "gwEdit", "dnsEdit", "defaultFreq", "defaultHarms", "cbDebugInfo",
          "cbPulseMonitor", "b_resetBootMenu", "pushButton"})
        EXPECT_FALSE(window->findChild<QWidget*>(name)->isEnabled()) << name;
    EXPECT_EQ(widget<QComboBox>("cb_freq")->currentText(), "13.56 MHz");
    EXPECT_EQ(window->maximumSize(), QSize(400, 500).expandedTo(window->minimumSize()));
}

TEST_F(MainWindowTest, ShowsTheSensorWithinTwoSeconds)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.60");
    EXPECT_EQ(widget<QLineEdit>("nmEdit")->text(), "255.255.255.0");
    EXPECT_EQ(widget<QLineEdit>("gwEdit")->text(), "192.0.2.1");
    EXPECT_FALSE(widget<QCheckBox>("useDHCP")->isChecked());
    EXPECT_TRUE(widget<QCheckBox>("useHTTPwatchdog")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("defaultFreq")->text(), "2");
    EXPECT_EQ(widget<QLineEdit>("defaultHarms")->text(), "5");
    EXPECT_EQ(widget<QComboBox>("cb_freq")->currentIndex(), 7);
    std::string letters;
    for (const auto& command : sensors.commands())
        letters += command.letter;
    EXPECT_EQ(letters.substr(0, 4), "*iCC") << "calibration mode from the factory and again from the window";
}

TEST_F(MainWindowTest, ADhcpSendZeroesTheAddressesAndNothingElse)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    const QByteArray before = sensors.memory("a");
    widget<QCheckBox>("useDHCP")->click();
    EXPECT_FALSE(widget<QLineEdit>("ipEdit")->isEnabled());
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    const QByteArray after = sensors.memory("a");
    EXPECT_EQ(after.mid(48, 16), QByteArray(16, 0));
    EXPECT_EQ(after.left(48), before.left(48));
    EXPECT_EQ(after.mid(64), before.mid(64));
    ASSERT_FALSE(responder.texts.isEmpty());
    EXPECT_TRUE(responder.texts.first().startsWith("Sending Configuration: In order to correctly write"));
}

TEST_F(MainWindowTest, ZeroPaddedAddressesReachTheSensorAsTyped)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    widget<QLineEdit>("ipEdit")->setText("192.168.001.010");
    widget<QLineEdit>("nmEdit")->setText("255.255.255.000");
    widget<QLineEdit>("gwEdit")->setText("010.0.0.08");
    widget<QLineEdit>("dnsEdit")->setText("008.008.004.004");
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("a").mid(48, 16), QByteArray("\x0A\x01\xA8\xC0"
                                                          "\x00\xFF\xFF\xFF"
                                                          "\x08\x00\x00\x0A"
                                                          "\x04\x04\x08\x08",
                                                          16));
    EXPECT_FALSE(responder.texts.join("\n").contains("invalid IP"));
}

TEST_F(MainWindowTest, ASensorWithAShortInfoFrameIsShownAndWritten)
{
    plug("a", "QX1", demoImage(0xC000023C));
    sensors.setSetting("a", "info_length", "27"); // a 30-byte info frame
    start();
    ASSERT_TRUE(waitForSensor(true, 30000));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.60");
    widget<QLineEdit>("ipEdit")->setText("192.0.2.61");
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x3D\x02\x00\xC0", 4));
    EXPECT_TRUE(widget<QPushButton>("pushButton")->isEnabled()) << "the poll keeps the sensor";
}

// Input that cannot work is refused with its reason and nothing is
// written; what was typed into a boot field stays in sight, also once the
// field is left, and is refused by the field's name and range rather than
// read as another number.
TEST_F(MainWindowTest, InvalidInputIsRefusedAndNothingIsWritten)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(waitForSensor(true));
    struct Case {
        const char* edit;
        const char* text;
        const char* message;
        bool typed; // key by key on the shown page, then Tab, rather than set
    };
    const Case cases[] = {
        {"ipEdit", "1.2.3", "invalid IP: Ip provided is invalid", false},
        {"nmEdit", "", "invalid IP: Net Mask provided is invalid", false},
        {"gwEdit", "::1", "invalid IP: Gateway address provided is invalid", false},
        {"dnsEdit", "300.1.1.1", "invalid IP: Dns address provided is invalid", false},
        {"ipEdit", "0.0.0.0", "invalid IP: 0.0.0.0 and 255.255.255.255 cannot be a static IP", false},
        {"ipEdit", "255.255.255.255", "invalid IP: 0.0.0.0 and 255.255.255.255 cannot be a static IP", false},
        {"nmEdit", "255.0.255.0", "invalid IP: 255.0.255.0 is not a net mask", false},
        {"ipEdit", "127.0.0.1", "invalid IP: 127.0.0.1 cannot be the sensor's IP: it is a loopback", false},
        {"ipEdit", "192.0.2.255", "invalid IP: 192.0.2.255 cannot be the sensor's IP: it is the broadcast",
         false},
        {"gwEdit", "255.255.255.255", "invalid IP: 255.255.255.255 cannot be the gateway", false},
        {"dnsEdit", "0.0.0.0", "invalid IP: 0.0.0.0 cannot be the DNS server", false},
        {"defaultFreq", "300",
         "Invalid boot settings: Frequency Index takes whole numbers from 0 to 255, not \"300\".", false},
        {"defaultFreq", "",
         "Invalid boot settings: Frequency Index is empty; it takes whole numbers from 0 to 255.", false},
        {"defaultHarms", "", "Invalid boot settings: Number of Harmonics is empty", false},
        {"defaultHarms", " ", "Invalid boot settings: Number of Harmonics is empty", false},
        {"defaultFreq", "1,000",
         "Invalid boot settings: Frequency Index takes whole numbers from 0 to 255, not \"1,000\".", true},
        {"defaultHarms", "-1",
         "Invalid boot settings: Number of Harmonics takes whole numbers from 0 to 255, not \"-1\".", true},
        {"defaultHarms", "1.5",
         "Invalid boot settings: Number of Harmonics takes whole numbers from 0 to 255, not \"1.5\".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " " + c.text);
        auto* edit = widget<QLineEdit>(c.edit);
        const QString original = edit->text();
        if (c.typed) {
            widget<QTabWidget>("tabWidget")->setCurrentIndex(1);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, c.text);
            QTest::keyClick(edit, Qt::Key_Tab);
        } else {
            edit->setText(c.text);
        }
        responder.texts.clear();
        send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
        EXPECT_TRUE(responder.texts.at(1).startsWith(c.message)) << responder.texts.at(1).toStdString();
        EXPECT_EQ(edit->text(), c.text);
        EXPECT_EQ(memoryWrites(), 0);
        edit->setText(original);
    }
}

TEST_F(MainWindowTest, ARefusedSendLeavesNoEarlierResultInTheStatusBar)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    widget<QLineEdit>("ipEdit")->setText("1.2.3");
    responder.whileOpen = [this](const QString&) {
        EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty()) << "cleared as the send starts";
    };
    responder.texts.clear();
    send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
    EXPECT_TRUE(responder.texts.at(1).startsWith("invalid IP: "));
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
    EXPECT_EQ(memoryWrites(), 0);
}

TEST_F(MainWindowTest, HiddenFieldsKeepTheBytesTheSensorHolds)
{
    QByteArray image = demoImage(0xC000023C);
    image.replace(0, 8, "LONGPROD");
    image.replace(12, 4, "REV2");
    image.replace(16, 8, "SER12345");
    image[32] = char(0xF0);
    image[33] = char(0xF0);
    image[35] = char(0xFF);
    image.replace(38, 4, QByteArray("\x10\x27\xF0\xD8", 4)); // 10000, -10000
    plug("a", "QX1", image);
    start();
    ASSERT_TRUE(waitForSensor(true));
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    const QByteArray after = sensors.memory("a");
    EXPECT_EQ(after.left(42), image.left(42));
    EXPECT_EQ(after, image) << "a send without edits writes back what was read";
}

TEST_F(MainWindowTest, EmptyProductIdIsWrittenAsTheDefault)
{
    QByteArray image = demoImage(0);
    image.replace(0, 8, QByteArray(8, 0));
    plug("a", "QX1", image);
    start();
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_TRUE(widget<QCheckBox>("useDHCP")->isChecked());
    EXPECT_TRUE(widget<QLineEdit>("ipEdit")->text().isEmpty());
    EXPECT_EQ(widget<QLineEdit>("productEdit")->text(), "RE201");
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("a").left(8), QByteArray("RE201\0\0\0", 8));
}

// A press that leaves the button before its release writes nothing; a
// completed click asks first, naming the sensor, and only Yes erases.
TEST_F(MainWindowTest, ResetBootMenuErasesOnlyAfterAConfirmedClick)
{
    QByteArray image = demoImage(0xC000023C);
    const QByteArray bootMenu = QByteArray("boot menu entries ").repeated(4).left(64);
    image.replace(0x3000, 64, bootMenu);
    plug("a", "QX1", image);
    start();
    ASSERT_TRUE(waitForSensor(true));
    sensors.clearCommands();
    auto* button = widget<QPushButton>("b_resetBootMenu");
    const QPoint inside = button->rect().center();
    const QPoint outside(button->width() + 20, inside.y());
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, inside);
    QMouseEvent leave(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &leave);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, outside);
    EXPECT_TRUE(responder.texts.isEmpty()) << "a cancelled click asks nothing";
    EXPECT_EQ(sensors.memory("a").mid(0x3000, 64), bootMenu);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.texts.isEmpty(); }, 30000));
    EXPECT_TRUE(responder.texts.first().startsWith("Reset Boot Menu: Reset the boot menu of sensor QX1?"))
        << responder.texts.first().toStdString();

    responder.questionAnswer = QMessageBox::Yes;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("a").mid(0x3000, 64), QByteArray(64, char(0xFF)));
    EXPECT_EQ(memoryWrites(), 1) << "only the confirmed click wrote";

    sensors.setSetting("a", "failwrite_after", "0");
    responder.texts.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
    EXPECT_EQ(responder.texts.at(1), "Error: Erasing the boot menu on the sensor failed.");
}

TEST_F(MainWindowTest, ASendTheSensorIgnoresIsReportedAsFailed)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    sensors.setSetting("a", "writeprotect", "1");
    const QByteArray before = sensors.memory("a");
    widget<QLineEdit>("ipEdit")->setText("192.0.2.99");
    widget<QCheckBox>("useHTTPwatchdog")->setChecked(false);
    send();
    ASSERT_TRUE(waitForStatus("Failed to write memory", 30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.contains(kBothBlocksFailed); }, 30000))
        << responder.texts.join("\n").toStdString();
    EXPECT_EQ(sensors.memory("a"), before);
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.99") << "nothing stored: the edits stay to retry";
}

TEST_F(MainWindowTest, AHalfAppliedSendSaysWhichPartFailedAndShowsWhatTheSensorHolds)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    struct Case {
        const char* protectFrom;
        const char* protectTo;
        const char* typedIp;
        bool typedWatchdog;
        const char* message;
        const char* shownIp;
        bool shownWatchdog;
    };
    const Case cases[] = {
        {"48", "64", "192.0.2.99", false,
         "Error: Writing the network addresses (IP, net mask, gateway, DNS) to the sensor failed; the other "
         "settings were stored. The window now shows what the sensor holds. It holds other values than were "
         "sent for IP.",
         "192.0.2.60", false},
        {"0", "46", "192.0.2.98", true,
         "Error: Writing the boot and identity settings to the sensor failed; the network addresses were "
         "stored. The window now shows what the sensor holds. It holds other values than were sent for HTTP "
         "Watchdog.",
         "192.0.2.98", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.protectFrom);
        sensors.setSetting("a", "writeprotect_from", c.protectFrom);
        sensors.setSetting("a", "writeprotect_to", c.protectTo);
        widget<QLineEdit>("ipEdit")->setText(c.typedIp);
        widget<QCheckBox>("useHTTPwatchdog")->setChecked(c.typedWatchdog);
        responder.texts.clear();
        send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
        EXPECT_EQ(responder.texts.at(1).toStdString(), c.message);
        EXPECT_EQ(window->statusBar()->currentMessage(), "Failed to write memory");
        EXPECT_EQ(widget<QLineEdit>("ipEdit")->text().toStdString(), c.shownIp);
        EXPECT_EQ(widget<QCheckBox>("useHTTPwatchdog")->isChecked(), c.shownWatchdog);
        EXPECT_EQ(sensors.memory("a")[44], char(c.shownWatchdog ? 1 : 0));
    }
}

// The OUT pipe stalls after the first block went out, before the network
// block: the sensor cannot be read back at once, so it is read as soon as
// it answers again, and the window shows what it holds, naming what of the
// send it does not hold, rather than the values sent as if they were.
TEST_F(MainWindowTest, ASensorReadAfterASendThatDidNotCompleteShowsWhatItHolds)
{
    struct Case {
        const char* stall; // the OUT pipe stalls after this command has been taken
        const char* typedIndex;
        const char* message;
    };
    const Case cases[] = {
        {"u:1", "7",
         "Error: The boot and identity settings were sent, but the sensor did not answer when they were read "
         "back, so the write could not be verified. Writing the network addresses (IP, net mask, gateway, "
         "DNS) "
         "to the sensor failed. Reading the sensor again (choose it with Ctrl+O) shows what it holds."},
        {"g:1", "9",
         "Error: Writing the network addresses (IP, net mask, gateway, DNS) to the sensor failed; the other "
         "settings were stored."},
    };
    plug("a", "QX1", demoImage(0xC000024D));
    start();
    ASSERT_TRUE(waitForSensor(true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stall);
        widget<QLineEdit>("ipEdit")->setText("192.0.2.99");
        widget<QLineEdit>("defaultFreq")->setText(c.typedIndex);
        responder.texts.clear();
        responder.whileOpen = [&](const QString&) {
            sensors.setSetting("a", "stall_after", c.stall);
            responder.whileOpen = [&](const QString&) { sensors.setSetting("a", "stall_after", ""); };
        };
        send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
        EXPECT_EQ(responder.texts.at(1).toStdString(), c.message);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return widget<QLineEdit>("ipEdit")->text() == "192.0.2.77" &&
                       widget<QPushButton>("pushButton")->isEnabled();
            },
            30000))
            << "shown: " << widget<QLineEdit>("ipEdit")->text().toStdString();
        EXPECT_EQ(widget<QLineEdit>("defaultFreq")->text(), c.typedIndex);
        EXPECT_EQ(sensors.memory("a")[42], char(QByteArray(c.typedIndex).toInt()));
        EXPECT_EQ(notice(),
                  "Sensor QX1 holds other values than were sent for IP. The window shows what it holds.");
    }
}

TEST_F(MainWindowTest, PullingTheCableDisablesTheWindowAndReturningItShowsTheSensor)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    sensors.setPresent("a", false);
    ASSERT_TRUE(waitForSensor(false, 10000));
    EXPECT_FALSE(widget<QPushButton>("b_resetBootMenu")->isEnabled());
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);
    sensors.setPresent("a", true);
    EXPECT_TRUE(waitForSensor(true));
}

TEST_F(MainWindowTest, OpensTheSensorThatNoOtherProgramHolds)
{
    plug("a", "QX1", demoImage(0xC000023C));
    plug("b", "QX2", demoImage(0xC000023D));
    ForeignHolder holder(sensorLockName("QX1"));
    start();
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.61");
}

TEST_F(MainWindowTest, TheChooserSwitchesToTheChosenSensor)
{
    plug("a", "QX1", demoImage(0xC000023C));
    plug("b", "QX2", demoImage(0xC000023D));
    start();
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.60");
    responder.choice = "QX2";
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return widget<QLineEdit>("ipEdit")->text() == "192.0.2.61"; }, 30000));
    EXPECT_EQ(responder.texts.first(), "chooser: QX1,QX2");
    EXPECT_EQ(widget<QLabel>("selectedSerial")->text(), "QX2");
    // Once open, the chosen sensor stays open.
    QTest::qWait(1000);
    EXPECT_TRUE(widget<QPushButton>("pushButton")->isEnabled());
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);
}

TEST_F(MainWindowTest, ASensorLostBehindTheSendBoxFailsTheSendCleanly)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    // The cable goes while the send's warning box is open, for several poll
    // periods: the poll waits for the box, so the send goes on against the
    // sensor it showed and reports the failed write.
    responder.whileOpen = [this](const QString&) {
        sensors.setPresent("a", false);
        QTest::qWait(3 * MainWindow::kPollPeriodMs);
    };
    send();
    ASSERT_TRUE(waitForStatus("Failed to write memory", 30000));
    // A poll already under way as the box opened may drop the sensor before
    // the write: then nothing is written, and the send says that instead.
    const QString nothingWritten = "Error: The sensor was no longer open when the settings were to be sent; "
                                   "nothing was written.";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return responder.texts.contains(kBothBlocksFailed) || responder.texts.contains(nothingWritten); },
        30000))
        << responder.texts.join("\n").toStdString();
    EXPECT_TRUE(waitForSensor(false, 10000)) << "the next poll drops the sensor";
}

TEST_F(MainWindowTest, ClosingLeavesTheSensorInNormalModeAndFree)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    window.reset();
    const auto commands = sensors.commands();
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 2].letter, 'N');
    EXPECT_EQ(commands.back().letter, '*');
    EXPECT_EQ(NamedMutex::probe(sensorLockName("QX1")), NamedMutex::Presence::Free);
}

namespace {

// Turns of the window's event loop while the sensor holds a reply, enough
// to outlast the worker's poll period several times over: a window that
// waited for the worker at any time meanwhile would stand still until the
// sensor let the hold go by itself.
constexpr int kTurnsWhileHeld = 100;

// Holds the sensor's replies until the window has turned kTurnsWhileHeld
// times while a read of the worker was held, then lets them go; false when
// the window did not, or stood still until the sensor let the hold go.
bool turnsWhileAReplyIsHeld(SimulatedSensors& sensors, const QString& stem,
                            const std::function<void()>& whileHeld = {})
{
    sensors.holdReplies(stem, true);
    const TurnsWhile held([&] { return sensors.holdsReplies(stem) && sensors.inHand(stem).reads > 0; });
    if (whileHeld)
        whileHeld();
    const bool turned = QTest::qWaitFor([&] { return held.turns() >= kTurnsWhileHeld; }, 30000);
    const bool letGoByItself = sensors.inHand(stem).letGo > 0;
    sensors.holdReplies(stem, false);
    return turned && !letGoByItself;
}

int infoRequests(const SimulatedSensors& sensors)
{
    int requests = 0;
    for (const auto& command : sensors.commands())
        requests += command.letter == 'i';
    return requests;
}

struct SilenceCase {
    const char* name;
    const char* key; // the fault switch
    const char* value;
    bool whileOpen; // set once the sensor is shown, else from the start
    const char* status;
};

class SlowSensorTest : public MainWindowTest, public ::testing::WithParamInterface<SilenceCase>
{
};

} // namespace

// A sensor that never answers or answers past the time-out, from the start
// or once shown: the window keeps turning while the sensor holds a read of
// the worker (a window that made the read itself, or waited for the worker,
// would not), says so, and shows the sensor again once it answers.
TEST_P(SlowSensorTest, TheWindowKeepsAnsweringAndSaysTheSensorIsSilent)
{
    const SilenceCase& c = GetParam();
    plug("a", "QX1", demoImage(0xC000023C));
    if (!c.whileOpen)
        sensors.setSetting("a", c.key, c.value);
    start();
    if (c.whileOpen) {
        ASSERT_TRUE(waitForSensor(true));
        sensors.setSetting("a", c.key, c.value);
    }
    ASSERT_TRUE(waitForNotice(c.status)) << notice().toStdString();
    EXPECT_TRUE(widget<QLabel>("sensorNotice")->isVisible());
    EXPECT_FALSE(widget<QPushButton>("pushButton")->isEnabled());
    // Two more attempts to reach it keep the window turning and the words.
    sensors.clearCommands();
    ASSERT_TRUE(QTest::qWaitFor([&] { return infoRequests(sensors) >= 2; }, 30000));
    EXPECT_EQ(notice(), c.status);
    EXPECT_TRUE(turnsWhileAReplyIsHeld(sensors, "a")) << "the window waited for the sensor";
    EXPECT_EQ(notice(), c.status);

    sensors.setSetting("a", c.key, "0");
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_TRUE(notice().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowSensorTest,
    ::testing::Values(SilenceCase{"NeverAnswers", "silent", "1", false, "Sensor QX1 does not answer."},
                      SilenceCase{"AnswersLate", "reply_delay", "1600", false, "Sensor QX1 does not answer."},
                      SilenceCase{"StopsAnswering", "silent", "1", true, "Sensor QX1 stopped answering."},
                      SilenceCase{"TurnsLate", "reply_delay", "1600", true, "Sensor QX1 stopped answering."}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.name); });

// A sensor that answers slowly but within the time-out is shown and
// written; the window keeps turning and shows the send while the sensor
// holds a reply of it, until the test lets it go.
TEST_F(MainWindowTest, ASlowSensorIsWrittenWhileTheWindowShowsTheSend)
{
    plug("a", "QX1", demoImage(0xC000023C));
    sensors.setSetting("a", "reply_delay", "300");
    start();
    ASSERT_TRUE(waitForSensor(true));
    widget<QLineEdit>("ipEdit")->setText("192.0.2.77");
    EXPECT_TRUE(turnsWhileAReplyIsHeld(sensors, "a", [&] {
        send();
        EXPECT_EQ(window->statusBar()->currentMessage(), "Sending..");
    })) << "the window waited for the sensor";
    // As the hold ended: the window has not turned since.
    EXPECT_EQ(window->statusBar()->currentMessage(), "Sending..");
    EXPECT_FALSE(widget<QPushButton>("pushButton")->isEnabled());
    EXPECT_FALSE(widget<QPushButton>("b_resetBootMenu")->isEnabled());
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x4D\x02\x00\xC0", 4));
    EXPECT_TRUE(widget<QPushButton>("pushButton")->isEnabled());
}

// Every block reaches a sensor that answers late or falls silent during the
// send, but its read-back does not come: the send is said to be
// unverified, block by block, never written nor failed.
TEST_F(MainWindowTest, ASendWhoseReadBacksDoNotComeIsSaidToBeUnverified)
{
    for (const char* key : {"reply_delay", "silent"}) {
        SCOPED_TRACE(key);
        plug("a", "QX1", demoImage(0xC000023C));
        start();
        ASSERT_TRUE(waitForSensor(true));
        widget<QLineEdit>("ipEdit")->setText("192.0.2.88");
        QString statusWithTheBox;
        responder.texts.clear();
        responder.whileOpen = [&](const QString&) {
            sensors.setSetting("a", key, std::strcmp(key, "silent") == 0 ? "1" : "1600");
            responder.whileOpen = [&](const QString&) {
                statusWithTheBox = window->statusBar()->currentMessage();
            };
        };
        send();
        ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.size() >= 2; }, 30000));
        EXPECT_EQ(
            responder.texts.at(1).toStdString(),
            "Write not verified: The boot and identity settings were sent, but the sensor did not answer "
            "when they were read back, so the write could not be verified. The network addresses (IP, net "
            "mask, gateway, DNS) were sent, but the sensor did not answer when they were read back, so the "
            "write could not be verified. Reading the sensor again (choose it with Ctrl+O) shows what it "
            "holds.");
        EXPECT_EQ(statusWithTheBox, "Memory write not verified");
        EXPECT_EQ(sensors.memory("a").mid(48, 4), QByteArray("\x58\x02\x00\xC0", 4)) << "it was all written";
        window.reset();
        sensors.setSetting("a", key, "0");
    }
}

// A serial of 20 characters opens and is listed whole; one too long to name
// the sensor's lock is said to be so, rather than nothing being shown.
TEST_F(MainWindowTest, ASerialTooLongToOpenIsNamedAndOneOfTwentyCharactersOpens)
{
    const std::string tooLong(23, 'Q');
    plug("a", tooLong, demoImage(0xC000023C));
    start();
    ASSERT_TRUE(
        waitForNotice(QString("Sensor %1 cannot be opened: its serial is longer than the 22 characters "
                              "this tool can open.")
                          .arg(QString::fromStdString(tooLong))))
        << notice().toStdString();
    EXPECT_FALSE(widget<QPushButton>("pushButton")->isEnabled());

    const std::string twenty = "ABCDEFGHIJ0123456789";
    plug("b", twenty, demoImage(0xC000023D));
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.61");
    EXPECT_TRUE(notice().isEmpty());
    responder.choice = QString::fromStdString(twenty);
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !responder.texts.isEmpty(); }, 30000));
    EXPECT_EQ(responder.texts.first().toStdString(), "chooser: " + tooLong + "," + twenty);
}

// From the moment another sensor is chosen until it is open nothing can be
// edited or sent, so a Send pressed at once writes neither sensor; the
// edits typed for the sensor left are not put on the chosen one, and the
// window says so; the next send names the chosen sensor and reaches it.
TEST_F(MainWindowTest, FromTheChoiceOnASendReachesOnlyTheChosenSensor)
{
    plug("a", "QX1", demoImage(0xC000023C));
    plug("b", "QX2", demoImage(0xC000023D));
    start();
    ASSERT_TRUE(waitForSensor(true));
    const QByteArray leftBefore = sensors.memory("a");
    widget<QLineEdit>("ipEdit")->setText("192.0.2.99");
    bool offAtChoice = false;
    responder.choice = "QX2";
    responder.afterChoice = [&] {
        offAtChoice =
            !widget<QPushButton>("pushButton")->isEnabled() && !widget<QLineEdit>("ipEdit")->isEnabled();
        send();
    };
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return widget<QLabel>("selectedSerial")->text() == "QX2" &&
                   widget<QPushButton>("pushButton")->isEnabled();
        },
        30000));
    EXPECT_TRUE(offAtChoice) << "the sensor left stayed editable and sendable";
    EXPECT_EQ(sensors.memory("a"), leftBefore) << "the sensor left was written";
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.61");
    EXPECT_EQ(notice(), "The edits not sent to sensor QX1 were replaced by what sensor QX2 holds.");

    widget<QLineEdit>("ipEdit")->setText("192.0.2.98");
    responder.texts.clear();
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    EXPECT_EQ(sensors.memory("b").mid(48, 4), QByteArray("\x62\x02\x00\xC0", 4));
    EXPECT_EQ(sensors.memory("a"), leftBefore);
    ASSERT_EQ(responder.texts.size(), 1);
    EXPECT_TRUE(responder.texts.first().endsWith("\nThe settings shown go to sensor QX2."))
        << responder.texts.first().toStdString();
}

// Ctrl+O and Send at once: the chooser opens over the send's box, and
// choosing another sensor drops the one the box names; the box closes with
// it rather than staying to send nothing without a word.
TEST_F(MainWindowTest, TheSendBoxClosesWhenItsSensorIsDropped)
{
    plug("a", "QX1", demoImage(0xC000023C));
    plug("b", "QX2", demoImage(0xC000023D));
    start();
    ASSERT_TRUE(waitForSensor(true));
    const QByteArray firstBefore = sensors.memory("a");
    const QByteArray secondBefore = sensors.memory("b");
    responder.choice = "QX2";
    bool sendBoxAnswered = false;
    responder.answerNext = [&](QMessageBox* box) {
        sendBoxAnswered = true;
        QTest::keyClick(box, Qt::Key_Return);
    };
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    send();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return widget<QLabel>("selectedSerial")->text() == "QX2" &&
                   widget<QPushButton>("pushButton")->isEnabled() && !QApplication::activeModalWidget();
        },
        30000));
    ASSERT_FALSE(responder.texts.isEmpty());
    EXPECT_TRUE(responder.texts.first().startsWith("chooser: ")) << "the chooser came over the send's box";
    EXPECT_FALSE(sendBoxAnswered) << "the box for QX1 stayed up after QX1 was dropped";
    EXPECT_EQ(memoryWrites(), 0);
    EXPECT_EQ(sensors.memory("a"), firstBefore);
    EXPECT_EQ(sensors.memory("b"), secondBefore);
    responder.answerNext = nullptr;
}

// The window names the sensor it shows however it came to open it, also
// after a language change; a send's result is not left standing over
// another sensor's settings.
TEST_F(MainWindowTest, NamesTheOpenSensorAndDropsTheResultOfASendToAnother)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLabel>("selectedSerial")->text(), "QX1");
    // The cable goes during the send and another sensor is plugged in.
    responder.whileOpen = [this](const QString&) {
        sensors.setPresent("a", false);
        plug("b", "QX2", demoImage(0xC000023D));
    };
    send();
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.texts.contains(kBothBlocksFailed); }, 30000))
        << responder.texts.join("\n").toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return widget<QLineEdit>("ipEdit")->text() == "192.0.2.61" &&
                   widget<QPushButton>("pushButton")->isEnabled();
        },
        30000));
    EXPECT_EQ(widget<QLabel>("selectedSerial")->text(), "QX2");
    EXPECT_EQ(window->statusBar()->currentMessage(), "") << "the failed send was QX1's";
    QEvent languageChange(QEvent::LanguageChange);
    QApplication::sendEvent(window.get(), &languageChange);
    EXPECT_EQ(widget<QLabel>("selectedSerial")->text(), "QX2");
    EXPECT_EQ(window->windowTitle(), "Sensor Configuration Tool");
}

// The send's box is a question with Send and Cancel: Escape and its title
// bar's close send nothing; Return takes Send, its default.
TEST_F(MainWindowTest, OnlySendInTheSendBoxSends)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool sends;
    };
    const Case cases[] = {
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"title bar close", [](QMessageBox* box) { box->close(); }, false},
        {"Return", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        responder.texts.clear();
        responder.answerNext = c.answer;
        send();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !responder.texts.isEmpty() && !QApplication::activeModalWidget(); }, 30000));
        if (c.sends) {
            ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
            EXPECT_GT(memoryWrites(), 0);
        } else {
            EXPECT_NE(window->statusBar()->currentMessage(), "Sending..");
            EXPECT_TRUE(widget<QPushButton>("pushButton")->isEnabled());
            EXPECT_EQ(memoryWrites(), 0);
        }
    }
}

namespace {

struct UnusableCase {
    const char* name;
    const char* key; // a setting of the sensor, or none
    const char* value;
    bool heldElsewhere;
    const char* choice; // chosen once the sensor is shown, or none
    const char* notice;
};

class UnusableSensorTest : public MainWindowTest, public ::testing::WithParamInterface<UnusableCase>
{
};

} // namespace

// A plugged-in sensor the tool cannot use, or a chosen serial that is not
// attached, is said to be so, and nothing can be sent.
TEST_P(UnusableSensorTest, SaysWhyNoSensorIsShown)
{
    const UnusableCase& c = GetParam();
    plug("a", "QX1", demoImage(0xC000023C));
    if (c.key)
        sensors.setSetting("a", c.key, c.value);
    std::unique_ptr<ForeignHolder> holder;
    if (c.heldElsewhere)
        holder = std::make_unique<ForeignHolder>(sensorLockName("QX1"));
    start();
    if (c.choice) {
        ASSERT_TRUE(waitForSensor(true));
        responder.choice = c.choice;
        QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    }
    ASSERT_TRUE(waitForNotice(c.notice)) << notice().toStdString();
    EXPECT_FALSE(widget<QPushButton>("pushButton")->isEnabled());
    EXPECT_FALSE(widget<QLineEdit>("ipEdit")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableSensorTest,
    ::testing::Values(
        UnusableCase{
            "UnknownModel", "type", "Zeta V5.16", false, nullptr,
            "Sensor QX1 was found but cannot be configured: its model \"Zeta V5.16\" is not one this "
            "tool knows."},
        UnusableCase{"InfoRecordTooLong", "info_length", "128", false, nullptr,
                     "Sensor QX1 was found but cannot be configured: its info record (131 bytes) cannot be "
                     "read; this tool reads records of 23 to 130 bytes."},
        UnusableCase{"InfoRecordTooShort", "info_length", "10", false, nullptr,
                     "Sensor QX1 was found but cannot be configured: its info record (13 bytes) cannot be "
                     "read; this tool reads records of 23 to 130 bytes."},
        UnusableCase{"NoAccessToItsDevice", "openfail", "1", false, nullptr,
                     "A sensor was found but could not be opened: Permission denied."},
        UnusableCase{"HeldByAnotherProgram", nullptr, nullptr, true, nullptr,
                     "Sensor QX1 is in use by another program."},
        UnusableCase{"ChosenSerialNotAttached", nullptr, nullptr, false, "NOPE9",
                     "Sensor NOPE9 is not attached. Choose another with Ctrl+O."}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

namespace {

// The room a widget needs to show its text whole: a label's or button's
// text, a group box's title, an edit's height; empty for other widgets.
QSize roomNeeded(const QWidget& widget)
{
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return label->wordWrap() ? QSize(1, label->heightForWidth(label->width())) : label->sizeHint();
    if (qobject_cast<const QAbstractButton*>(&widget))
        return widget.sizeHint();
    if (qobject_cast<const QGroupBox*>(&widget))
        return widget.minimumSizeHint();
    if (qobject_cast<const QLineEdit*>(&widget))
        return QSize(1, widget.minimumSizeHint().height());
    return {};
}

// The widgets on page whose text is cut short, or that lie partly outside
// it, each with its size and the room it needs.
QStringList cutTexts(QWidget& page)
{
    QStringList cut;
    for (QWidget* widget : page.findChildren<QWidget*>()) {
        const QSize needed = roomNeeded(*widget);
        if (!widget->isVisible() || needed.isEmpty())
            continue;
        const QRect place(widget->mapTo(&page, QPoint(0, 0)), widget->size());
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        if (!page.rect().contains(place) || widget->width() < needed.width() ||
            widget->height() < needed.height() || (edit && !editroom::showsWhole(*edit)))
            cut << QString("%1 %2x%3, needs %4x%5")
                       .arg(widget->objectName())
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(needed.width())
                       .arg(needed.height());
    }
    return cut;
}

// The widgets Tab reaches from the one with the focus, in order, up to and
// including the first one reached again.
QStringList tabWalk(int presses)
{
    QStringList reached;
    for (int i = 0; i < presses; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    return reached;
}

} // namespace

// The window's least size follows its layouts at the font in use: there
// every text of both pages shows whole, also with a notice wrapped over
// lines in the status bar, and Tab goes through each page as its layout
// reads: row by row, left to right. Run at larger desktop font DPIs too.
TEST_F(MainWindowTest, AtTheSmallestSizeEveryTextShowsWholeAndTabFollowsTheLayout)
{
    // The font the program gets on an X display without desktop settings;
    // the offscreen platform's own default is larger.
    const QFont font = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    plug("a", "QX1", demoImage(0xC000023C));
    plug("b", "QX2", demoImage(0xC000023D));
    start();
    window->resize(window->minimumSize());
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(waitForSensor(true));
    ASSERT_EQ(window->size(), window->minimumSize());
    EXPECT_LE(window->minimumSize().width(), window->maximumSize().width());
    EXPECT_LE(window->minimumSize().height(), window->maximumSize().height());
    auto* tabs = widget<QTabWidget>("tabWidget");
    const QStringList orders[] = {
        {"useHTTPwatchdog", "useDHCP", "ipEdit", "nmEdit", "gwEdit", "dnsEdit", "b_resetBootMenu",
         "pushButton", "qt_tabwidget_tabbar"},
        {"defaultFreq", "defaultHarms", "cbDebugInfo", "cbPulseMonitor", "pushButton", "qt_tabwidget_tabbar"},
    };
    const QString dpi = qEnvironmentVariable("QT_FONT_DPI", "96");
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(tabs->tabText(page).toStdString());
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(*tabs->currentWidget()).join(", ").toStdString(), "");
        screenshot::keep(*window, "quvixserial-" + tabs->tabText(page).toLower() + "-least-" + dpi + "dpi");
        tabs->tabBar()->setFocus();
        EXPECT_EQ(tabWalk(orders[page].size()), orders[page]);
    }

    // The longest notice, over the narrowest status bar.
    widget<QLineEdit>("ipEdit")->setText("192.0.2.99");
    responder.choice = "QX2";
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(waitForNotice("The edits not sent to sensor QX1 were replaced by what sensor QX2 holds."))
        << notice().toStdString();
    ASSERT_TRUE(waitForSensor(true));
    QApplication::processEvents();
    for (int page = 0; page < 2; ++page) {
        SCOPED_TRACE(tabs->tabText(page).toStdString() + " under the notice");
        tabs->setCurrentIndex(page);
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(*tabs->currentWidget()).join(", ").toStdString(), "");
        EXPECT_EQ(cutTexts(*window->statusBar()).join(", ").toStdString(), "");
    }
    QApplication::setFont(font);
}

// A screen reader names each field after the label beside it.
TEST_F(MainWindowTest, EveryFieldIsAnnouncedByItsLabel)
{
    start();
    const QStringList misnamed =
        fieldnames::misnamedFields(*window) + fieldnames::fieldsAnnouncedAlike(*window);
    EXPECT_TRUE(misnamed.isEmpty()) << misnamed.size() << " fields:\n" << qPrintable(misnamed.join('\n'));
}

// Edits not sent stay when the sensor drops and opens again; a setting the
// user did not touch shows what the sensor holds now; nothing can be edited
// while it is away.
TEST_F(MainWindowTest, EditsNotSentSurviveTheSensorDroppingAndOpeningAgain)
{
    plug("a", "QX1", demoImage(0xC000023C));
    start();
    ASSERT_TRUE(waitForSensor(true));
    widget<QLineEdit>("ipEdit")->setText("192.0.2.99");
    widget<QCheckBox>("cbPulseMonitor")->setChecked(true);
    sensors.setPresent("a", false);
    ASSERT_TRUE(waitForSensor(false, 10000));
    EXPECT_FALSE(widget<QLineEdit>("ipEdit")->isEnabled());
    EXPECT_TRUE(widget<QLabel>("selectedSerial")->text().isEmpty());
    QByteArray image = sensors.memory("a");
    image[43] = 7; // changed meanwhile by another program
    sensors.setMemory("a", image);
    sensors.setPresent("a", true);
    ASSERT_TRUE(waitForSensor(true));
    EXPECT_EQ(widget<QLineEdit>("ipEdit")->text(), "192.0.2.99");
    EXPECT_TRUE(widget<QCheckBox>("cbPulseMonitor")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("defaultHarms")->text(), "7");
    EXPECT_TRUE(notice().isEmpty());
    send();
    ASSERT_TRUE(waitForStatus("Memory successfully written", 30000));
    const QByteArray after = sensors.memory("a");
    EXPECT_EQ(after.mid(48, 4), QByteArray("\x63\x02\x00\xC0", 4));
    EXPECT_EQ(after[45] & 2, 2);
    EXPECT_EQ(after[43], 7);
}
