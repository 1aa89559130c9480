#pragma once

#include <gmime/gmime.h>

#include <memory>
#include <mutex>

/// GMime is set up once per process, before its first use, from whichever thread comes first.
inline void initGMime()
{
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

struct GObjectUnref
{
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};

/// Owns one reference to a GObject (a GMime stream, parser, message, part...).
template<typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
