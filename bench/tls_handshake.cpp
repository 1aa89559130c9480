// The TLS handshake of a connection a message, with and without resuming the session of the one
// before: the client speaks STARTTLS to the test SMTP server, which issues TLS 1.3 session tickets,
// and the time from startTLS() to the EHLO answer inside TLS is taken, connections of the two kinds
// interleaved in blocks, median of each. It exits with 1 when a connection that offered a session
// was not resumed, or when a resumed handshake takes more than 0.8 times a full one.
#include "SmtpClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kGoal = 0.8;
constexpr int kBlocks = 10;
constexpr int kPerBlock = 20;

struct Handshake
{
    double milliseconds = 0;
    bool resumed = false;
    bool ok = false;
};

/// One connection: STARTTLS, EHLO inside TLS, QUIT.
Handshake connectOnce(int port, const QString& caFile, bool resume)
{
    Handshake result;
    SmtpClient client(QStringLiteral("localhost"), port);
    client.setTrustedCertificatesFile(caFile);
    if (resume)
        client.setTlsSessionScope(QStringLiteral("bench"));
    QEventLoop loop;
    QElapsedTimer timer;
    QObject::connect(&client, &SmtpClient::serviceInitialized, &loop, [&] {
        if (!client.isSSL()) {
            timer.start();
            client.startTLS();
            return;
        }
        result.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        result.resumed = client.tlsSessionResumed();
        result.ok = true;
        client.close();
    });
    for (auto signal :
         {&SmtpClient::connectionLost, &SmtpClient::connectionTimedOut, &SmtpClient::connectionTerminated})
        QObject::connect(&client, signal, &loop, [&] { loop.quit(); });
    client.connectInBackgroundAndNotify();
    loop.exec();
    if (!result.ok)
        std::fprintf(stderr, "tls_handshake: %s\n", qPrintable(client.errorString()));
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tls_handshake SCRIPTS_FOLDER\n");
        return 2;
    }
    const QString scripts = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    QTemporaryDir dir;
    const QString certs = dir.filePath(QStringLiteral("certs"));
    if (QProcess::execute(scripts + QStringLiteral("make-test-certs"), {certs}) != 0)
        return 2;
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(scripts + QStringLiteral("smtp-test-server"),
                 {QStringLiteral("--certs"), certs, QStringLiteral("--out"), dir.filePath(QStringLiteral("out"))});
    if (!server.waitForStarted() || !server.waitForReadyRead(30'000))
        return 2;
    while (!server.canReadLine())
        server.waitForReadyRead(1000);
    const int port = QJsonDocument::fromJson(server.readLine())
                         .object()
                         .value(QStringLiteral("ports"))
                         .toObject()
                         .value(QStringLiteral("starttls-resumption"))
                         .toInt();
    const QString caFile = certs + QStringLiteral("/ca.pem");

    std::vector<double> full, resumed;
    int notResumed = 0;
    connectOnce(port, caFile, true); // the first session to resume
    for (int block = 0; block < kBlocks; ++block) {
        for (int i = 0; i < kPerBlock; ++i) {
            const Handshake h = connectOnce(port, caFile, false);
            if (!h.ok)
                return 2;
            full.push_back(h.milliseconds);
        }
        for (int i = 0; i < kPerBlock; ++i) {
            const Handshake h = connectOnce(port, caFile, true);
            if (!h.ok)
                return 2;
            notResumed += h.resumed ? 0 : 1;
            resumed.push_back(h.milliseconds);
        }
    }
    server.closeWriteChannel();
    server.waitForFinished(5000);

    const double fullMs = median(full), resumedMs = median(resumed), ratio = resumedMs / fullMs;
    std::printf("STARTTLS, handshake and EHLO, %d connections each, median:\n", kBlocks * kPerBlock);
    std::printf("  full handshake      %8.2f ms\n", fullMs);
    std::printf("  resumed session     %8.2f ms\n", resumedMs);
    std::printf("  resumed / full      %8.2f    goal <= %g %s\n", ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
    std::printf("  offered, not taken  %8d    goal 0 %s\n", notResumed, notResumed == 0 ? "met" : "MISSED");
    return ratio <= kGoal && notResumed == 0 ? 0 : 1;
}
