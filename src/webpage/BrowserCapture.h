#pragma once

#include "browsers/BrowserReader.h"

#include <QString>

#include <array>
#include <optional>

class ProcessList;

/// The five browser places of the web-page command, each filled by one Linux browser:
/// Safari by GNOME Web, Firefox by Firefox, Camino by Chromium, Internet Explorer by Google
/// Chrome and OmniWeb by Falkon.
enum class BrowserSlot
{
    Safari,
    Firefox,
    Camino,
    InternetExplorer,
    OmniWeb
};

/// The order in which the browsers are asked for the page address.
inline constexpr std::array<BrowserSlot, 5> kUrlSearchOrder = {BrowserSlot::Safari, BrowserSlot::OmniWeb,
                                                               BrowserSlot::InternetExplorer, BrowserSlot::Camino,
                                                               BrowserSlot::Firefox};
/// The order in which the browsers are asked for the page title.
inline constexpr std::array<BrowserSlot, 5> kTitleSearchOrder = {BrowserSlot::Safari, BrowserSlot::Firefox,
                                                                 BrowserSlot::OmniWeb, BrowserSlot::InternetExplorer,
                                                                 BrowserSlot::Camino};

/// The alert shown when no address could be taken, word for word.
/// The texts are keys of the "BrowserCapture" translation context.
inline constexpr char kCaptureFailedMessage[] =
    QT_TRANSLATE_NOOP("BrowserCapture", "The front browser web page could not be retreived");
inline constexpr char kCaptureFailedInformative[] =
    QT_TRANSLATE_NOOP("BrowserCapture", "Please make sure your browser is running and displaying a web page.");

/// The reader of the browser that fills a slot. Adding a browser means adding a reader here.
const BrowserReader& readerForSlot(BrowserSlot slot);

/// Whether the browser of the slot runs as one of the current user's processes.
bool lookUpRunningApplication(BrowserSlot slot, const ProcessList& processes);
bool lookUpRunningApplication(BrowserSlot slot);

/// The address of the page shown by the first running browser in the address order, read from
/// its session state; none when none of the five runs (no file is read then) or when that
/// browser's state gives no address. Later browsers are not asked.
std::optional<QString> browserPageUrl(const ProcessList& processes, const SessionLocations& locations);
std::optional<QString> browserPageUrl();

/// The same for the title, with the title order: it may come from another browser than the
/// address.
std::optional<QString> browserPageTitle(const ProcessList& processes, const SessionLocations& locations);
std::optional<QString> browserPageTitle();

/// What the web-page command writes into the main window.
struct CapturedPage
{
    /// For the page-address field. None: show the alert (kCaptureFailedMessage,
    /// kCaptureFailedInformative) and change no field.
    std::optional<QString> url;
    /// For the subject field, when there is an address; none: the subject stays as it is. It is
    /// always none when the address is, even if a browser gave a title.
    std::optional<QString> title;
};

/// Looks up the address, then the title (in that order, each with its own search order), and
/// applies the rule that a title without an address changes nothing.
CapturedPage captureFrontBrowserPage(const ProcessList& processes, const SessionLocations& locations);
/// The same on this machine's process list and the current user's folders.
CapturedPage captureFrontBrowserPage();
