#pragma once
// The other workstation of a two-session test: the peer program in a process of its own (the data
// container is one per process), asked one command a line, answering one line of JSON.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>

#include <chrono>
#include <functional>
#include <thread>

class TPeerProcess {
public:
    ~TPeerProcess() { Stop(); }

    // Starts the peer against the server's port; false with the peer's reason.
    bool Start(uint16_t port, const QStringList& extra, QString* why)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MIRVALE_PEER_PASSWORD"), QStringLiteral("123456"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(MIRVALE_PEER),
                       QStringList{QStringLiteral("--port"), QString::number(port)} + extra);
        if (!process_.waitForStarted(10000)) {
            *why = process_.errorString();
            return false;
        }
        const QJsonValue first = Read();
        if (first != QJsonValue(QStringLiteral("ready"))) {
            *why = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("first"), first}}).toJson());
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    int ExitCode() const { return process_.exitCode(); }

    // One command and its answer; undefined when the peer gave none in time.
    QJsonValue Ask(const QString& command)
    {
        process_.write((command + QLatin1Char('\n')).toUtf8());
        return Read();
    }
    // Lets the peer apply what has arrived and asks again until `done` holds, within a generous
    // bound; the last answer.
    QJsonValue Until(const QString& command, const std::function<bool(const QJsonValue&)>& done)
    {
        QJsonValue v = Ask(command);
        for (int i = 0; i < 1000 && !done(v); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Ask(QStringLiteral("sync"));
            v = Ask(command);
        }
        return v;
    }

private:
    QJsonValue Read()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(20000))
                return QJsonValue(QJsonValue::Undefined);
        }
        const QJsonDocument doc = QJsonDocument::fromJson(process_.readLine());
        return doc.object().value(QStringLiteral("answer"));
    }

    QProcess process_;
};
