#pragma once

#include "editablesettings.h"
#include "openproblem.h"
#include "sensor.h"
#include "sensorworker.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>

class QAbstractButton;
class QLabel;
class QMessageBox;
class QThread;
class Ui_MainWindow;

// The configuration tool's window: shows the open sensor's network and boot
// settings, sends edited settings back and erases the boot menu. A
// SensorWorker on a thread of the window's makes every exchange with the
// sensor; the window drives it by queued calls and follows its signals, so
// it answers while a sensor is slow or silent, names the open sensor, and
// says when a sensor does not answer or cannot be used and while a send
// runs. From the moment another sensor is chosen until it is open, nothing
// can be edited or sent; a send goes to the sensor it was confirmed for or
// nowhere. Edits not yet sent survive the sensor being dropped and opened
// again; after a send that did not complete the window shows what the
// sensor, read again, holds, and names what of the send it does not hold.
// The least size follows the layouts at the font in use. GUI thread only. The window owns the
// worker and its thread; its destructor waits for a running send and has
// the worker close the sensor (back to normal mode, lock freed). The poll
// pauses while the window's own modal boxes are open and while a send runs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int kBuildNumber = 5905;
    static constexpr int kPollPeriodMs = SensorWorker::kPollPeriodMs;
    static constexpr int kStatusTimeoutMs = 30000;

signals:
    void newSensor(Sensor* record);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void sensorOpened(quint64 generation, const QString& usbSerial, const Sensor& record);
    void sensorConnected(Sensor* record);
    void sendSensorData();
    void sensorDisconnected();
    void sensorDropped(quint64 generation);
    void sensorSilent(const QString& usbSerial, bool stoppedAnswering);
    void sensorUnusable(const OpenProblem& problem);
    void dhcpCheck(bool checked);
    void setTavi(bool checked);
    void chooseQuvix();
    void showChooser(const QStringList& serials);
    void updateFrequencyTab(int row);
    void resetBootMenu();
    void sendFinished(quint64 generation, const SensorWorker::SendResult& result);
    void eraseFinished(quint64 generation, MemoryWrite erase);

private:
    void startWorker();
    // The window title, the build and the open sensor's serial, which the
    // form's own texts would replace.
    void showWindowTexts();
    // Each address field at least as wide as the widest address at its font.
    void fitAddressFields();
    void showSensorNotice(const QString& text);
    // The notice beside the status line, its least height that of its
    // lines at its width.
    void setNotice(const QString& text);
    void fitNoticeHeight();
    // The editable settings as the pages show them, and showing them.
    EditableSettings formSettings() const;
    void showSettings(const EditableSettings& settings);
    // Edits typed for the sensor shown last and not sent come back onto the
    // same sensor opened again; for another sensor they are replaced, and
    // the window says so.
    void restoreEdits(const QString& openedSerial, const EditableSettings& edited,
                      const EditableSettings& shownBefore);
    // Asks to send, naming the open sensor; Cancel, Escape and closing the
    // box send nothing.
    bool confirmSend();
    // Runs a question about the open sensor with the poll paused; true when
    // it was answered with yes and the sensor is still the one shown. The
    // question closes unanswered when its sensor is dropped.
    bool askAboutOpenSensor(QMessageBox& box, const QAbstractButton* yes);
    bool validateAddresses();
    bool validateBootDefaults(uint8_t* frequencyRow, uint8_t* harmonics);
    void storeFrequencySelection();
    // Asks whether to erase the open sensor's boot menu; Cancel is the default.
    bool confirmBootMenuReset();
    // While the worker writes: the poll waits, the status bar says so and
    // the buttons that write stay disabled.
    void beginDeviceWork();
    void endDeviceWork();
    // Whether a sensor read after a send that did not complete holds none
    // of it, as it held before, with no write of it unverified: the pages
    // then keep the edits, which are still to be sent.
    bool keepsEditsAfterSend(const EditableSettings& held) const;
    // The result of a send or erase: the status line and, unless it was
    // all stored, a box with the message.
    void report(MemoryWrite result, const QString& message);
    void pausePoll();
    void resumePoll();
    // Runs a modal box with the poll paused; false when the sensor shown
    // before the box is gone after it.
    template <typename Show> bool withPollPaused(Show show);

    Ui_MainWindow* m_form;
    // In the status bar, owned by it.
    QLabel* m_sensorNotice = nullptr;
    std::unique_ptr<QThread> m_workerThread;
    // Lives on m_workerThread; deleted by the destructor after the thread ended.
    SensorWorker* m_worker = nullptr;
    bool m_connected = false;
    // The shown sensor's record: m_record, detached from the device.
    Sensor* m_sensor = nullptr;
    quint64 m_generation = 0;
    // The USB serial of the open sensor; empty while none is open.
    QString m_openSerial;
    // The serial of the sensor shown last, kept after it is dropped, and
    // its settings as the pages showed them: what the sensor holds, as far
    // as the window knows.
    QString m_lastSerial;
    EditableSettings m_shownSettings;
    // The last send: the sensor it went to, what it sent, what the pages
    // showed of the sensor before it, and whether a write of it was
    // unverified. Unread while it did not complete and the sensor has not
    // been read since: the next opening of that sensor shows what it holds
    // and says what of the send it does not hold.
    struct SentSettings {
        QString serial;
        EditableSettings sent;
        EditableSettings before;
        bool unverified = false;
    };
    SentSettings m_lastSend;
    bool m_lastSendUnread = false;
    QStringList m_frequencyTexts;
    int m_pollPauses = 0;
    // The form's greatest size, which a larger font's least size overrides.
    QSize m_usualMaximumSize;
    // The send's or the boot menu erase's question while it is open.
    QPointer<QMessageBox> m_openSensorQuestion;
    std::unique_ptr<Sensor> m_record;
};
