#pragma once

#include "link/exchange_port.h"

#include <QByteArrayList>
#include <QStringList>
#include <functional>

// A port whose board is a script: it records every write and every read, answers from what
// the script puts into its input, and never really waits. The time a read would have waited
// for a reply that did not come is counted in virtualMs.
class ScriptedPort : public ExchangePort {
    Q_OBJECT
public:
    using ExchangePort::ExchangePort;

    // What the board sends in answer to one write; it waits in the input for the next read.
    std::function<QByteArray(const QByteArray& request)> board;
    // Called by a read that finds the input empty, for a board that keeps sending (telemetry).
    std::function<QByteArray()> stream;

    QByteArray input;      // characters waiting to be read
    QByteArrayList writes; // every write, in order
    QList<int> readSizes;  // the N of every read, in order
    QByteArrayList reads;  // what every read returned
    QStringList events;    // "open", "close", "write <bytes>", "read <N>", in order
    qint64 virtualMs = 0;

    QString openError;  // when set, open() raises it and the port stays closed
    QString readError;  // when set, every read raises it
    QString writeError; // when set, every write raises it

    bool connected() const override { return m_open; }

    // The board sends something on its own.
    void arrive(const QByteArray& bytes) { input += bytes; }
    // The window is idle: the drain takes whatever waits.
    void drainIdle();
    // The device vanishes while the window is idle.
    void vanish(const QString& message);

protected:
    void openDevice() override;
    void closeDevice(bool sendPending) override;
    void sendBytes(const QByteArray& bytes) override;
    Received receive(const ReadPlan& plan) override;
    QByteArray takeWaitingInput() override;

private:
    bool m_open = false;
};
