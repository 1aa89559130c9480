<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LocalizedStrings</name>
    <message>
        <source>Ready.</source>
        <translation>Bereit.</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Sending mail.</source>
        <translation>E-Mails werden gesendet.</translation>
    </message>
    <message>
        <source>[Mailing completed at </source>
        <translation>[Versand abgeschlossen am </translation>
    </message>
    <message>
        <source>The &apos;Recipient Address:&apos; value has not been specified.</source>
        <translation>Der Wert &apos;Empfängeradresse:&apos; wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The &apos;Recipients Name:&apos; value has not been specified.</source>
        <translation>Der Wert &apos;Empfängername:&apos; wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The sender &apos;Email Address:&apos; preference value has not been specified.</source>
        <translation>Die Absendereinstellung &apos;E-Mail-Adresse:&apos; wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The sender &apos;Name:&apos; preference value has not been specified.</source>
        <translation>Die Absendereinstellung &apos;Name:&apos; wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The outgoing SMTP server &apos;Address:&apos; preference value has not been specified.</source>
        <translation>Die Einstellung &apos;Adresse:&apos; des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The outgoing SMTP server &apos;Port:&apos; preference value is out of range.</source>
        <translation>Die Einstellung &apos;Port:&apos; des SMTP-Servers für ausgehende Post liegt außerhalb des gültigen Bereichs.</translation>
    </message>
    <message>
        <source>The outgoing SMTP server &apos;Username:&apos; preference value has not been specified.</source>
        <translation>Die Einstellung &apos;Benutzername:&apos; des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>The outgoing SMTP server &apos;Password:&apos; preference value has not been specified.</source>
        <translation>Die Einstellung &apos;Passwort:&apos; des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
    </message>
    <message>
        <source>Error (%@): %@</source>
        <translation>Fehler (%@): %@</translation>
    </message>
    <message>
        <source>[Mailing started at </source>
        <translation>[Versand begonnen am </translation>
    </message>
    <message>
        <source>]</source>
        <translation>]</translation>
    </message>
    <message>
        <source> Mail to: </source>
        <translation> E-Mail an: </translation>
    </message>
    <message>
        <source>Connecting to the %@ server.</source>
        <translation>Verbindung zum Server %@ wird hergestellt.</translation>
    </message>
    <message>
        <source>Authentication completed. Sending the message.</source>
        <translation>Anmeldung abgeschlossen. Die Nachricht wird gesendet.</translation>
    </message>
    <message>
        <source>Authentication failed. Closing the connection.</source>
        <translation>Anmeldung fehlgeschlagen. Die Verbindung wird geschlossen.</translation>
    </message>
    <message>
        <source>Connected to the %@ server.</source>
        <translation>Mit dem Server %@ verbunden.</translation>
    </message>
    <message>
        <source>Starting SSL.</source>
        <translation>SSL wird gestartet.</translation>
    </message>
    <message>
        <source>Connection lost.</source>
        <translation>Verbindung verloren.</translation>
    </message>
    <message>
        <source>Connection closed. Done.</source>
        <translation>Verbindung geschlossen. Fertig.</translation>
    </message>
    <message>
        <source>Message sent. Closing the connection.</source>
        <translation>Nachricht gesendet. Die Verbindung wird geschlossen.</translation>
    </message>
    <message>
        <source>Available authentication mechanisms: %@</source>
        <translation>Verfügbare Anmeldeverfahren: %@</translation>
    </message>
    <message>
        <source>Sending the message.</source>
        <translation>Die Nachricht wird gesendet.</translation>
    </message>
    <message>
        <source>SSL handshaking...</source>
        <translation>SSL-Aushandlung...</translation>
    </message>
    <message>
        <source>[Logging starting at </source>
        <translation>[Protokoll beginnt am </translation>
    </message>
    <message>
        <source>[Logging stopping at </source>
        <translation>[Protokoll endet am </translation>
    </message>
    <message>
        <source>Could not find the address book %1</source>
        <translation>Das Adressbuch %1 wurde nicht gefunden</translation>
    </message>
    <message>
        <source>Could not read the address book file %1</source>
        <translation>Die Adressbuchdatei %1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not read the address book folder %1</source>
        <translation>Der Adressbuchordner %1 konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Skipped %1 malformed cards in %2</source>
        <translation>%1 fehlerhafte Karten in %2 übersprungen</translation>
    </message>
    <message>
        <source>Skipped a malformed card in %1</source>
        <translation>Eine fehlerhafte Karte in %1 übersprungen</translation>
    </message>
    <message>
        <source>The address book file %1 is too large to read</source>
        <translation>Die Adressbuchdatei %1 ist zu groß zum Lesen</translation>
    </message>
    <message>
        <source>The address book holds more than %1 cards; the rest were not read</source>
        <translation>Das Adressbuch enthält mehr als %1 Karten; der Rest wurde nicht gelesen</translation>
    </message>
    <message>
        <source>Downloading &quot;%@&quot;</source>
        <translation>„%@“ wird geladen</translation>
    </message>
    <message>
        <source>Could not download &quot;%@&quot;</source>
        <translation>„%@“ konnte nicht geladen werden</translation>
    </message>
    <message>
        <source>Relinking web page...</source>
        <translation>Links der Webseite werden angepasst...</translation>
    </message>
    <message>
        <source>The sender &apos;Email Address:&apos; preference value holds a line break.</source>
        <translation>Die Absendereinstellung &apos;E-Mail-Adresse:&apos; enthält einen Zeilenumbruch.</translation>
    </message>
    <message>
        <source>The &apos;Recipient Address:&apos; value holds a line break.</source>
        <translation>Der Wert &apos;Empfängeradresse:&apos; enthält einen Zeilenumbruch.</translation>
    </message>
</context>
</TS>
