#pragma once

#include "Delivery.h"

#include <QList>
#include <QString>
#include <optional>

/// A delivery that records what it was asked to send and reports the outcome the test chooses,
/// when the test says so, the way a real one reports its connection's end.
class FakeDelivery : public Delivery
{
public:
    struct Sent
    {
        QString to;
        QString toName;
        QString plain;
        std::optional<QString> html;
        std::optional<QString> page;
        QString subject;
        QStringList attachments;
    };

    static inline QList<FakeDelivery*> open;
    static inline QList<Sent> sent;
    static inline QList<DeliveryRequest> requests; ///< each message's whole request, in order
    static inline QList<DeliveryRequest> notifications;

    static DeliveryFactory factory()
    {
        return [] { return new FakeDelivery; };
    }
    static void clear()
    {
        qDeleteAll(open);
        open.clear();
        sent.clear();
        requests.clear();
        notifications.clear();
    }

    void send(const DeliveryRequest& request, DeliveryContext& context, Done done) override
    {
        m_context = &context;
        m_done = std::move(done);
        sent.append({request.to, request.toName, request.plainBody, request.htmlBody, request.pageHtml, request.subject,
                     request.attachments});
        requests.append(request);
        open.append(this);
        // As a real delivery does once its connection opens: the message may reach the server now.
        if (request.beforeHandOver)
            request.beforeHandOver();
    }

    void sendNotification(const DeliveryRequest& request, const QString&, DeliveryContext& context, Done done) override
    {
        m_context = &context;
        m_done = std::move(done);
        notifications.append(request);
        open.append(this);
    }

    /// Ends the exchange with this outcome, after the connection's last status line.
    void finish(DeliveryOutcome::Kind kind = DeliveryOutcome::Kind::Accepted, const QString& reason = {},
                std::optional<int> code = std::nullopt)
    {
        open.removeOne(this);
        m_context->statusMsg(QStringLiteral("Connection closed. Done."));
        const Done done = std::move(m_done);
        delete this;
        done(DeliveryOutcome{kind, reason, code, {}});
    }

    /// The exchange the test finishes next.
    static FakeDelivery& first() { return *open.first(); }

private:
    DeliveryContext* m_context = nullptr;
    Done m_done;
};
