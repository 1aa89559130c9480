#pragma once

#include "DeliveryController.h"

#include <QList>
#include <QString>
#include <optional>

/// A delivery that records what it was asked to send and ends its exchange when the test says so,
/// the way a real one reports its connection's end.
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
    };

    static inline QList<FakeDelivery*> open;
    static inline QList<Sent> sent;
    static inline QString bodyError;

    static DeliveryFactory factory()
    {
        return [] { return new FakeDelivery; };
    }
    static void clear()
    {
        qDeleteAll(open);
        open.clear();
        sent.clear();
        notifications.clear();
        bodyError.clear();
    }

    void sendMail(DeliveryController& controller) override
    {
        m_controller = &controller;
        Sent record{controller.getTo(), controller.getToName(), {}, {}, {}};
        try {
            record.plain = controller.getMessage();
            record.html = controller.getHTMLMessage();
            record.page = controller.getWebPageOrFileContents();
        } catch (const std::exception& e) {
            bodyError = QString::fromUtf8(e.what());
        }
        sent.append(record);
        controller.exchangeStarted();
        controller.getSpinner().startAnimation();
        open.append(this);
    }

    static inline QList<QPair<QString, QString>> notifications; // message, subject

    void sendEmailNotification(DeliveryController& controller, const QString& message, const QString& subject) override
    {
        m_controller = &controller;
        try {
            controller.getFrom(); // raises like the real one when the sender is missing
        } catch (...) {
            delete this;
            throw;
        }
        notifications.append({message, subject});
        open.append(this);
    }

    /// Ends the exchange: the message accepted or not, then the connection closed.
    void finish(bool accepted = true)
    {
        open.removeOne(this);
        if (accepted)
            m_controller->addRecipient(m_controller->getTo());
        m_controller->statusMsg(QStringLiteral("Connection closed. Done."));
        m_controller->exchangeEnded();
        DeliveryController* controller = m_controller;
        delete this;
        if (!controller->sendMember() && !controller->getPeople())
            controller->getSpinner().stopAnimation();
    }

private:
    DeliveryController* m_controller = nullptr;
};
