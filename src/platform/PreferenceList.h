// Every preference the program reads, one row each: its kind, its key (the name of the row), and the
// kind's fields (a default when unset or unreadable, bounds, the setting error of a value a message
// cannot do without). Preferences.h includes this list several times, with VEMKO_PREFERENCE defined
// for each use, so there is deliberately no include guard. The stored forms (texts, integers,
// true/false) are those of the preferences file and never change.

VEMKO_PREFERENCE(RequiredTextSetting, senderEmail,
                 .error = {"NoSenderEmailAddress",
                           QT_TRANSLATE_NOOP("LocalizedStrings",
                                             "The sender 'Email Address:' preference value has not been specified.")})
VEMKO_PREFERENCE(RequiredTextSetting, senderName,
                 .error = {"NoSenderName",
                           QT_TRANSLATE_NOOP("LocalizedStrings", "The sender 'Name:' preference value has not been "
                                                                 "specified.")})
VEMKO_PREFERENCE(TextSetting, defaultRecipientEmail)
VEMKO_PREFERENCE(TextSetting, defaultRecipientName)
VEMKO_PREFERENCE(ChoiceSetting<ContentType>, selectedContentType, .fallback = ContentType::Html)
VEMKO_PREFERENCE(ChoiceSetting<CharacterSet>, selectedCharacterSet, .fallback = CharacterSet::Utf8)
VEMKO_PREFERENCE(ChoiceSetting<LoginMechanism>, selectedAuthentication, .fallback = LoginMechanism::None)
VEMKO_PREFERENCE(BooleanSetting, useSSL)
VEMKO_PREFERENCE(RequiredTextSetting, serverAddress,
                 .error = {"NoServer",
                           QT_TRANSLATE_NOOP("LocalizedStrings", "The outgoing SMTP server 'Address:' preference value "
                                                                 "has not been specified.")})
// The bound is 65365, not 65535: stored preference files rely on a port above it being refused as it
// always has been.
VEMKO_PREFERENCE(IntegerSetting, serverPort, .minimum = 1, .maximum = 65365,
                 .error = {"BadPort", QT_TRANSLATE_NOOP("LocalizedStrings", "The outgoing SMTP server 'Port:' "
                                                                            "preference value is out of range.")})
VEMKO_PREFERENCE(ChoiceSetting<CompletionAction>, completionAction, .fallback = CompletionAction::Nothing)
VEMKO_PREFERENCE(RequiredTextSetting, loginUsername,
                 .error = {"NoUsername", QT_TRANSLATE_NOOP("LocalizedStrings",
                                                           "The outgoing SMTP server 'Username:' preference value "
                                                           "has not been specified.")})
// Where a password was kept in the clear; read only to move it into the credential store.
VEMKO_PREFERENCE(TextSetting, loginPassword)
// Where the account's OAuth2 access tokens come from: none, onlineAccounts, command or signIn.
VEMKO_PREFERENCE(DefaultedTextSetting, oauthTokenSource, .fallback = &defaultTokenSource)
// The program (and its arguments) whose first line of output is an access token.
VEMKO_PREFERENCE(TextSetting, oauthTokenCommand, .emptyIsNone = true)
VEMKO_PREFERENCE(TextSetting, oauthClientId, .emptyIsNone = true)
// A desktop application's client secret is no secret from its users, but it stays out of the log.
VEMKO_PREFERENCE(TextSetting, oauthClientSecret, .emptyIsNone = true)
VEMKO_PREFERENCE(BooleanSetting, wholeGroup)
VEMKO_PREFERENCE(DefaultedTextSetting, addressBookPath, .fallback = &defaultAddressBookPath)
// The lists of File ▸ Recent Lists, newest first, one path a line; kept by the menu, no field's.
VEMKO_PREFERENCE(TextSetting, recentRecipientLists)
// File ▸ Recent Templates, kept the same way.
VEMKO_PREFERENCE(TextSetting, recentTemplates)
VEMKO_PREFERENCE(TextSetting, trustedCertificatesFile, .emptyIsNone = true)
VEMKO_PREFERENCE(BooleanSetting, continueAfterRefusal)
VEMKO_PREFERENCE(DelayListSetting, retryDelays, .fallback = "60, 300, 900", .longest = 24 * 3600, .most = 10,
                 .error = {"BadRetryDelays", QT_TRANSLATE_NOOP("LocalizedStrings", "The 'Retry After:' preference "
                                                                                   "value cannot be used: %1")})
VEMKO_PREFERENCE(IntegerSetting, pauseSeconds, .minimum = 0)
VEMKO_PREFERENCE(IntegerSetting, messagesPerHour, .minimum = 0)
// At most this many messages in any 24 hours, counted across runs and launches; 0 is no cap.
VEMKO_PREFERENCE(IntegerSetting, messagesPerDay, .minimum = 0)
// The days and hours a run may send in ("Mon-Fri 09:00-17:00"); empty is always. The run reads it
// (SendingHours), since this list knows no such kind.
VEMKO_PREFERENCE(TextSetting, sendingHours, .emptyIsNone = true)
// "smtp" (our own connection to the server) or "sendmail" (the system's mail program at sendmailPath).
VEMKO_PREFERENCE(DefaultedTextSetting, deliveryMethod, .fallback = &defaultDeliveryMethod)
VEMKO_PREFERENCE(DefaultedTextSetting, sendmailPath, .fallback = &defaultSendmailPath)
VEMKO_PREFERENCE(BooleanSetting, plainTextAlternative, .fallback = true)
VEMKO_PREFERENCE(BooleanSetting, personalizeSubject, .fallback = true)
VEMKO_PREFERENCE(BooleanSetting, confirmGroupSend, .fallback = true)
VEMKO_PREFERENCE(BooleanSetting, reuseConnection)
// The mailing's Reply-To; a list's Reply-To column overrides it for its people.
VEMKO_PREFERENCE(TextSetting, replyToEmail, .emptyIsNone = true)
VEMKO_PREFERENCE(BooleanSetting, addUnsubscribeLink)
// An https address with {token}, offered before the mailto address (with one-click unsubscribe).
VEMKO_PREFERENCE(TextSetting, unsubscribeUrlTemplate, .emptyIsNone = true)
VEMKO_PREFERENCE(IntegerSetting, webPageSizeLimitMB, .fallback = 10, .minimum = 1, .maximum = 1000)
// The account's incoming side (IMAP): no server, no Sent copies and no bounce checks. The login is
// the SMTP account's unless imapLoginUsername names another; the password is always the same one.
VEMKO_PREFERENCE(TextSetting, imapServerAddress)
VEMKO_PREFERENCE(IntegerSetting, imapServerPort, .fallback = 993, .minimum = 1, .maximum = 65535)
VEMKO_PREFERENCE(BooleanSetting, imapUseSSL, .fallback = true)
VEMKO_PREFERENCE(TextSetting, imapLoginUsername)
// On unless the set-up panel found a provider that files sent mail by itself.
VEMKO_PREFERENCE(BooleanSetting, keepSentCopy, .fallback = true)
VEMKO_PREFERENCE(BooleanSetting, checkBouncesAfterRun)
// Off: a check offers to add its hard bounces to the do-not-mail list; on: it adds them itself.
VEMKO_PREFERENCE(BooleanSetting, addHardBouncesToDoNotMail)
