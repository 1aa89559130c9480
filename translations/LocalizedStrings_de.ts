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
</context>
</TS>
