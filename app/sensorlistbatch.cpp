#include "app/sensorlistbatch.h"

#include "sensors/sensorhandler.h"

SensorListBatch::SensorListBatch(SensorHandler* handler, QObject* parent)
    : QObject(parent)
    , m_handler(handler)
{
    connect(m_handler, &SensorHandler::updateSensorList, this, &SensorListBatch::take);
}

void SensorListBatch::take()
{
    if (m_waiting)
        return;
    m_waiting = true;
    // Behind whatever news the turn still holds: the departures and
    // arrivals that came together are handled before the views hear.
    QMetaObject::invokeMethod(this, &SensorListBatch::deliverNow, Qt::QueuedConnection);
}

void SensorListBatch::deliverNow()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    emit updateSensorList(m_handler->sensors());
}
