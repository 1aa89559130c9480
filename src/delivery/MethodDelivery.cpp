#include "MethodDelivery.h"

#include "SendmailDelivery.h"
#include "SmtpDelivery.h"

#include <memory>

namespace {

/// Made before the request is known; hands the request to a delivery of its method and goes.
class MethodDelivery : public Delivery
{
public:
    MethodDelivery(DeliveryFactory smtp, DeliveryFactory sendmail)
        : m_smtp(std::move(smtp))
        , m_sendmail(std::move(sendmail))
    {
    }

    void send(const DeliveryRequest& request, DeliveryContext& context, Done done) override
    {
        // Nobody holds this object: it is gone once the real delivery has the message, which then
        // reports (later, from the event loop) as any delivery does.
        const std::unique_ptr<MethodDelivery> self(this);
        if (Delivery* delivery = pick(request))
            delivery->send(request, context, std::move(done));
    }

    void sendNotification(const DeliveryRequest& request, const QString& text, DeliveryContext& context,
                          Done done) override
    {
        const std::unique_ptr<MethodDelivery> self(this);
        if (Delivery* delivery = pick(request))
            delivery->sendNotification(request, text, context, std::move(done));
    }

private:
    Delivery* pick(const DeliveryRequest& request) const
    {
        const DeliveryFactory& factory = request.sendmailPath.isEmpty() ? m_smtp : m_sendmail;
        return factory ? factory() : nullptr;
    }

    DeliveryFactory m_smtp;
    DeliveryFactory m_sendmail;
};

} // namespace

DeliveryFactory deliveryByMethod(DeliveryFactory smtp, DeliveryFactory sendmail)
{
    return [smtp = std::move(smtp), sendmail = std::move(sendmail)]() -> Delivery* {
        return new MethodDelivery(smtp, sendmail);
    };
}

DeliveryFactory mailDeliveries()
{
    return deliveryByMethod(SmtpDelivery::factory(), [] { return new SendmailDelivery; });
}
