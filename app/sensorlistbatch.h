#pragma once

#include <QList>
#include <QObject>

class QuvixSensor;
class SensorHandler;

// Hands the sensor handler's list changes on to the window's views once per
// turn of the event loop: sensors lost or found together (a hub switched
// off, a network back) cost the views one rebuild, not one per sensor, and
// the window does not stand still meanwhile. The views get the handler's
// list as it is when the turn's news has been handled.
// GUI thread only. Owns nothing; the handler lives longer than it.
class SensorListBatch : public QObject
{
    Q_OBJECT

public:
    explicit SensorListBatch(SensorHandler* handler, QObject* parent = nullptr);

    // Delivers a change still waiting, at once: for news the views must
    // take with the sensor listed (an auto-start names a sensor that has
    // only just arrived).
    void deliverNow();

signals:
    void updateSensorList(QList<QuvixSensor*>& sensors);

private:
    void take();

    SensorHandler* m_handler;
    bool m_waiting = false;
};
