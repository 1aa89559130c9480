// The Preview command over a 20,000-person queue with a 5 MB web page part: the preview window is
// shown and refreshed as the command does, and timed until its repaint is over, for the first
// person, best of three; the same with a 0.5 MB page shows how the time grows with the page. It
// exits with 1 when the 5 MB preview takes more than 0.2 s.
#include "PreviewWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <algorithm>
#include <cstdio>

namespace {

constexpr double kGoalSeconds = 0.2;

/// A page of news items, with links, images and a table now and then: about `bytes` long.
QString page(qsizetype bytes)
{
    QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>News</title>"
                                  "<style>p{margin:0 0 1em}td{padding:2px}</style></head><body>");
    for (int i = 0; html.size() < bytes; ++i) {
        const QString n = QString::number(i);
        html += QStringLiteral("<h2>Item ") + n + QStringLiteral("</h2><p>Dear reader, item ") + n +
                QStringLiteral(" of this month's news: <a href=\"https://example.org/news/") + n +
                QStringLiteral("\">read more</a> about what happened, with <b>bold</b> and <i>slanted</i> words "
                               "and an image <img src=\"https://example.org/pic/") +
                n + QStringLiteral(".png\" alt=\"picture\" width=\"40\" height=\"30\">.</p>");
        if (i % 20 == 0)
            html += QStringLiteral("<table><tr><td>Price</td><td>") + n +
                    QStringLiteral(",00 EUR</td></tr><tr><td>Stock</td><td>12</td></tr></table>");
    }
    return html + QStringLiteral("</body></html>");
}

double previewSeconds(qsizetype pageBytes, int people)
{
    QList<PreviewWindow::Recipient> queue;
    queue.reserve(people);
    for (int i = 0; i < people; ++i) {
        PreviewWindow::Recipient r;
        r.address = QStringLiteral("person%1@example.org").arg(i);
        r.name = QStringLiteral("Person %1").arg(i);
        queue.append(r);
    }
    const QString html = page(pageBytes);
    PreviewWindow::Source source;
    source.recipients = [&queue] { return queue; };
    source.request = [&html](const PreviewWindow::Recipient& r) {
        DeliveryRequest request;
        request.from = QStringLiteral("news@example.org");
        request.fromName = QStringLiteral("News");
        request.to = r.address;
        request.toName = r.name;
        request.subject = QStringLiteral("The news of the month");
        request.plainBody = QStringLiteral("Dear %1,\n\nthe news of the month.\n").arg(r.name);
        request.htmlBody = QStringLiteral("<p>Dear %1,</p><p>the news of the month.</p>").arg(r.name);
        request.pageHtml = html;
        return request;
    };
    source.webPageAddress = [] { return QStringLiteral("https://example.org/news/"); };
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        PreviewWindow window(source);
        window.resize(900, 700);
        QElapsedTimer timer;
        timer.start();
        window.show();
        window.refresh();
        QApplication::processEvents();
        window.repaint();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
        if (window.toLabel()->text().isEmpty()) {
            std::fprintf(stderr, "preview: nobody shown\n");
            std::exit(2);
        }
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double small = previewSeconds(512 * 1024, 20'000);
    const double large = previewSeconds(5 * 1024 * 1024, 20'000);
    const bool met = large <= kGoalSeconds;
    std::printf("Preview of the first of 20,000 people, best of 3, seconds from the command to the repaint:\n");
    std::printf("  0.5 MB page   %8.3f s\n", small);
    std::printf("  5 MB page     %8.3f s   goal <= %g s %s\n", large, kGoalSeconds, met ? "met" : "MISSED");
    return met ? 0 : 1;
}
