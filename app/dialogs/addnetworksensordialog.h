#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct WebSensorDetails;

class QSignalMapper;
class QTableWidgetItem;
class QuvixSensor;
class SensorHandler;
class Ui_addNetworkSensorDialog;

// The "Sensors Hub": one table of the sensors the program knows of (network
// sensors that answered discovery or are connected on top, then USB sensors,
// then in grey the USB sensors the user disconnected and the absent
// remembered sensors), the details of the current row's sensor, and
// connecting, disconnecting, forgetting and the Auto-Start flag; the panel,
// the address box and the buttons follow the current row however it moves,
// and every button acts on the sensor the panel names. While it exists the
// sensor handler's periodic discovery is paused. GUI thread only; nothing
// here waits for a sensor: Connect opens on one of the handler's connection
// workers, and an unconnected sensor's details are read off this thread by
// the handler's details reader. Owns its form; the handler and its sensors
// are not owned.
class addNetworkSensorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit addNetworkSensorDialog(QWidget* parent = nullptr);
    ~addNetworkSensorDialog() override;

    // What the status shows for a result of connectWebSensor.
    static QString connectionResultText(int result);
    // What the status shows for a typed address that names no host.
    static QString invalidAddressText();

signals:
    void removeFromUnavailable(QString serial);

private slots:
    void connectToSensor(QUrl url);
    void okClicked();
    void disconnectSensor();
    void disconnectUSBsensor();
    // Connects again the selected USB sensor the user disconnected.
    void connectUsbSensor();
    void dataToRead();
    void sensorSelected(int row, int column);
    void attemptConnection();
    void autoChecked();
    void addUnavailableSensors(QList<QString> serials);
    void removeRememberedSensor(QString serial);
    void setUpManualConnect();
    void showReadDetails(const QUrl& url, const WebSensorDetails& details);
    void showConnectResult(const QUrl& url, int result);

private:
    struct SensorTexts {
        QString firmware;
        QString fpga;
        QString model;
        QString frequencies;
    };

    void addLocalSensors();
    // Inserts the rows of network sensors above the others.
    void addNetworkRows();
    static QString otherDeviceText(const QString& host);
    // The button says what a click does to the sensor at the typed address.
    void setUpTypedAddressButton();
    // No sensor is current: the panel and the buttons name none.
    void showNoSensor();
    void showSensorDetails(int row);
    // The current row is a USB sensor the user disconnected.
    bool currentRowIsDisconnectedUsb() const;
    void setInfoTexts(const QString& status, const QString& serial, const QString& firmware,
                      const QString& model, const QString& fpga, const QString& frequencies);
    void appendRow(const QString& serial, const QString& kind);
    // A row of a sensor that is not connected, on a grey background.
    void appendGreyRow(const QString& serial, const QString& kind);
    // The web address the address box shows for a network or absent row,
    // without a trailing slash; empty when no address is known.
    static QString addressShownFor(const QTableWidgetItem& serialItem);
    static SensorTexts textsOf(QuvixSensor* sensor);
    QuvixSensor* networkSensorWithSerial(const QString& serial) const;
    // The connected network sensor at that address, however it is spelled.
    QuvixSensor* networkSensorAt(const QUrl& url) const;
    void disconnectNetworkSensor(QuvixSensor* sensor);
    // Whether the sensor may go: yes when it records nothing, else the
    // user's answer, as disconnecting ends its scan.
    bool agreesToEndRecording(QuvixSensor* sensor);
    void showAutoStartOf(const QString& serial);
    // The status of the selected sensor that is not connected: why, when the
    // network library had no free connection for it, else `otherwise`.
    QString notConnectedStatus(const QString& otherwise) const;
    // Each row of a sensor left without a free connection says so in its
    // tool tip.
    void showWhyNotConnected();
    bool isConnecting(const QUrl& url) const;
    // While a Connect to the address the panel stands for runs, the panel
    // says so, and its button, which would act on that address, is off.
    void showConnecting();
    // Whether the panel stands for that address, or for no sensor at all.
    bool panelStandsFor(const QUrl& url) const;
    // Cuts the button's earlier clicks before it takes a new meaning.
    void cutConnectButton();
    // The typed address as a URL ending with "/", each IPv4 part read as the
    // decimal number typed; nothing when it names no host (typedSensorUrl).
    std::optional<QUrl> typedUrl() const;

    Ui_addNetworkSensorDialog* m_ui;
    QStringList m_listedSerials;
    SensorHandler* m_handler;
    QString m_selectedSerial;
    // The address whose details the panel waits for; empty when none.
    QUrl m_readingUrl;
    // The addresses whose Connect from this dialog is under way.
    QList<QUrl> m_connectingUrls;
    // Whether the address box shows the current row's address, rather than
    // one the user typed.
    bool m_addressOfRow = false;
    QSignalMapper* m_removeMapper = nullptr;
    bool m_discoveryResumed = false;
};
