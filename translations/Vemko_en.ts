<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AddressBook</name>
    <message numerus="yes">
        <source>vCard file, %Ln people</source>
        <translation>
            <numerusform>vCard file, %Ln person</numerusform>
            <numerusform>vCard file, %Ln people</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 vCard files, %Ln people</source>
        <translation>
            <numerusform>%1 vCard files, %Ln person</numerusform>
            <numerusform>%1 vCard files, %Ln people</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ContactsWindow</name>
    <message numerus="yes">
        <source>%Ln people</source>
        <translation>
            <numerusform>%Ln person</numerusform>
            <numerusform>%Ln people</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CsvList</name>
    <message numerus="yes">
        <source>%1, %2, %Ln rows</source>
        <translation>
            <numerusform>%1, %2, %Ln row</numerusform>
            <numerusform>%1, %2, %Ln rows</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MailboxActions</name>
    <message numerus="yes">
        <source>%n people asked to unsubscribe by mail.</source>
        <translation>
            <numerusform>%n person asked to unsubscribe by mail.</numerusform>
            <numerusform>%n people asked to unsubscribe by mail.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n added to the do-not-mail list.</source>
        <translation>
            <numerusform>%n added to the do-not-mail list.</numerusform>
            <numerusform>%n added to the do-not-mail list.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n of the people bounced for good.</source>
        <translation>
            <numerusform>%n person bounced for good.</numerusform>
            <numerusform>%n people bounced for good.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Add the %n hard bounces to the do-not-mail list</source>
        <translation>
            <numerusform>Add the %n hard bounce to the do-not-mail list</numerusform>
            <numerusform>Add the %n hard bounces to the do-not-mail list</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PageLoader</name>
    <message numerus="yes">
        <source>no answer within %n s</source>
        <translation>
            <numerusform>no answer within %n s</numerusform>
            <numerusform>no answer within %n s</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>it redirects more than %n times</source>
        <translation>
            <numerusform>it redirects more than once</numerusform>
            <numerusform>it redirects more than %n times</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PreferencesWindow</name>
    <message numerus="yes">
        <source>%n people in %1</source>
        <translation>
            <numerusform>%n person in %1</numerusform>
            <numerusform>%n people in %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n groups</source>
        <translation>
            <numerusform>%n group</numerusform>
            <numerusform>%n groups</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n entries could not be read; the first: %1</source>
        <translation>
            <numerusform>%n entry could not be read: %1</numerusform>
            <numerusform>%n entries could not be read; the first: %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>VemkoController</name>
    <message numerus="yes">
        <source> (%n uncertain).</source>
        <translation>
            <numerusform> (%n uncertain).</numerusform>
            <numerusform> (%n uncertain).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Resumed the mailing &quot;%1&quot;: %n left to mail.</source>
        <translation>
            <numerusform>Resumed the mailing &quot;%1&quot;: %n left to mail.</numerusform>
            <numerusform>Resumed the mailing &quot;%1&quot;: %n left to mail.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The link names %n recipients; only the first is in the address field.</source>
        <translation>
            <numerusform>The link names %n recipient; only the first is in the address field.</numerusform>
            <numerusform>The link names %n recipients; only the first is in the address field.</numerusform>
        </translation>
    </message>
</context>
</TS>
