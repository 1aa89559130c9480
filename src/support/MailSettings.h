#pragma once

/// The choices the settings offer, as the preferences file stores them: the integers are the
/// file's format and never change. A stored value outside a list reads as that integer, which no
/// choice names (for the content type: no body part; for the character set: no label).
enum class ContentType : int
{
    Html = 0,
    PlainText = 1,
};

enum class CharacterSet : int
{
    Utf8 = 0,
    UsAscii = 1,
    Latin1 = 2,
    ShiftJis = 3,
};

enum class LoginMechanism : int
{
    None = 0,
    Plain = 1,
    Login = 2,
    CramMd5 = 3,
    XOAuth2 = 4,     ///< an OAuth2 access token from the account's token source
    OAuthBearer = 5, ///< likewise, RFC 7628's form
};

/// Whether the mechanism signs in with the account's password (not with an access token).
constexpr bool usesPassword(LoginMechanism mechanism)
{
    return mechanism == LoginMechanism::Plain || mechanism == LoginMechanism::Login ||
           mechanism == LoginMechanism::CramMd5;
}

enum class CompletionAction : int
{
    Nothing = 0,
    Quit = 1,
    ClearMessage = 2,
};
