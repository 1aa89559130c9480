#pragma once

#include "Delivery.h"

#include <optional>

/// Checks a request's sender and recipient before anything leaves the machine, and puts them into
/// the form the envelope and the header carry (the domain in A-labels). None when they are fine;
/// else the outcome that ends the message: a bad sender fails it (and every other message, so
/// the run stops), a bad recipient refuses only theirs. Address lines never hold a line break,
/// so no text can add a recipient or a command of its own.
std::optional<DeliveryOutcome> checkEnvelope(DeliveryRequest& request);
