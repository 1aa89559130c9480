#pragma once

#include "Delivery.h"

/// The deliveries of the two methods behind one factory: each message goes by the method its
/// request names, to the system's mail program when it carries a sendmailPath and over SMTP
/// otherwise, so that a run never has to know which one it uses.
DeliveryFactory deliveryByMethod(DeliveryFactory smtp, DeliveryFactory sendmail);

/// deliveryByMethod over SmtpDelivery and SendmailDelivery: what the application sends with.
DeliveryFactory mailDeliveries();
