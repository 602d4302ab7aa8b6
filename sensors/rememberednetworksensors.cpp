/*
 * Keeps the network sensors the user chose to remember in the settings group, one key per serial
 * holding that sensor's URL text. Discovery replies are matched against these entries by host,
 * which also fills the caller's unavailable list. The text helpers, which touch no settings,
 * convert between a URL text, its address text and its host address.
 */
#include "sensors/rememberednetworksensors.h"

#include <QSettings>

namespace {

// Length of "http://", which every stored URL text starts with.
constexpr int schemePrefixLength = 7;

} // namespace

const QString RememberedNetworkSensors::group = QStringLiteral("NetworkSensors");

bool RememberedNetworkSensors::isSensorKey(const QString& key)
{
    return !key.startsWith(QLatin1Char('l'));
}

QStringList RememberedNetworkSensors::serials()
{
    QSettings settings;
    settings.beginGroup(group);
    QStringList sensorKeys;
    for (const QString& key : settings.childKeys()) {
        if (isSensorKey(key))
            sensorKeys.append(key);
    }
    return sensorKeys;
}

QString RememberedNetworkSensors::urlTextOf(const QString& serial)
{
    QSettings settings;
    settings.beginGroup(group);
    return settings.value(serial, QString()).toString();
}

void RememberedNetworkSensors::remember(const QString& serial, const QString& urlText)
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(serial, urlText);
}

QVector<QPair<QString, QHostAddress>> RememberedNetworkSensors::serialsWithHosts()
{
    // One settings object for all: discovery asks at every reply.
    QSettings settings;
    settings.beginGroup(group);
    QVector<QPair<QString, QHostAddress>> found;
    for (const QString& key : settings.childKeys()) {
        if (isSensorKey(key))
            found.append({key, hostOfUrl(settings.value(key).toString())});
    }
    return found;
}

QString RememberedNetworkSensors::noteReplyFrom(const QHostAddress& host, const QString& serial,
                                                QStringList& unavailable, const QStringList& connectedSerials)
{
    // A discovery reply names no port: the sensor is known by its host.
    const QVector<QPair<QString, QHostAddress>> remembered = serialsWithHosts();
    QString matched;
    for (const QPair<QString, QHostAddress>& entry : remembered) {
        // The first entry at the replying host is taken, and a later one at that host replaces it
        // only when its key is the reply's serial. Example: A and B both remembered at host H,
        // reply names B: A is matched, then B replaces it; if the reply names A, B never replaces
        // it.
        if (entry.second == host && (matched.isEmpty() || entry.first == serial))
            matched = entry.first;
    }
    for (const QPair<QString, QHostAddress>& entry : remembered) {
        const QString& key = entry.first;
        // A connected sensor is not unavailable, whatever address replied.
        if (key != matched && !unavailable.contains(key) && !connectedSerials.contains(key))
            unavailable.append(key);
    }
    return matched.isEmpty() ? QString() : urlTextOf(matched);
}

QString RememberedNetworkSensors::addressText(const QHostAddress& address)
{
    QString text = address.toString();
    if (!text.endsWith(QLatin1Char('/')))
        text.append(QLatin1Char('/'));
    return text;
}

QUrl RememberedNetworkSensors::urlOf(const QString& addressText)
{
    return QUrl::fromUserInput(addressText);
}

QString RememberedNetworkSensors::addressTextOfUrl(const QString& urlText)
{
    return urlText.mid(schemePrefixLength);
}

QHostAddress RememberedNetworkSensors::hostOfUrl(const QString& urlText)
{
    // A host that is not a literal IP address gives a null QHostAddress.
    return QHostAddress(QUrl(urlText).host());
}
