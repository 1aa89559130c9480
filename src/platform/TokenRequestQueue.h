#pragma once

#include "AccessTokenSource.h"

#include <QList>
#include <functional>
#include <utility>

/// The callers of a token source waiting on its one request under way: a second fetch while one
/// runs waits for the same answer instead of asking the provider again.
class TokenRequestQueue
{
public:
    using Done = std::function<void(const AccessTokenSource::Answer&)>;

    /// Adds a caller; true when no request is under way yet, so the caller starts one.
    bool add(Done done)
    {
        m_waiting << std::move(done);
        return m_waiting.size() == 1;
    }
    /// Gives every waiting caller the answer; a caller may start the next request from its callback.
    void answer(const AccessTokenSource::Answer& answer)
    {
        const auto waiting = std::exchange(m_waiting, {});
        for (const Done& done : waiting)
            done(answer);
    }

private:
    QList<Done> m_waiting;
};
