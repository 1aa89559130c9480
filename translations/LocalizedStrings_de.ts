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
            <source>The 'Recipient Address:' value has not been specified.</source>
            <translation>Der Wert 'Empfängeradresse:' wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The 'Recipients Name:' value has not been specified.</source>
            <translation>Der Wert 'Empfängername:' wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The sender 'Email Address:' preference value has not been specified.</source>
            <translation>Die Absendereinstellung 'E-Mail-Adresse:' wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The sender 'Name:' preference value has not been specified.</source>
            <translation>Die Absendereinstellung 'Name:' wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The outgoing SMTP server 'Address:' preference value has not been specified.</source>
            <translation>Die Einstellung 'Adresse:' des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The outgoing SMTP server 'Port:' preference value is out of range.</source>
            <translation>Die Einstellung 'Port:' des SMTP-Servers für ausgehende Post liegt außerhalb des gültigen Bereichs.</translation>
        </message>
        <message>
            <source>The outgoing SMTP server 'Username:' preference value has not been specified.</source>
            <translation>Die Einstellung 'Benutzername:' des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
        </message>
        <message>
            <source>The outgoing SMTP server 'Password:' preference value has not been specified.</source>
            <translation>Die Einstellung 'Passwort:' des SMTP-Servers für ausgehende Post wurde nicht angegeben.</translation>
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
            <source>Downloading "%@"</source>
            <translation>„%@“ wird geladen</translation>
        </message>
        <message>
            <source>Could not download "%@"</source>
            <translation>„%@“ konnte nicht geladen werden</translation>
        </message>
        <message>
            <source>Relinking web page...</source>
            <translation>Links der Webseite werden angepasst...</translation>
        </message>
        <message>
            <source>The sender 'Email Address:' preference value holds a line break.</source>
            <translation>Die Absendereinstellung 'E-Mail-Adresse:' enthält einen Zeilenumbruch.</translation>
        </message>
        <message>
            <source>The 'Recipient Address:' value holds a line break.</source>
            <translation>Der Wert 'Empfängeradresse:' enthält einen Zeilenumbruch.</translation>
        </message>
        <message>
            <source>Skipped line %1 of %2: it is no vCard property</source>
            <translation>Zeile %1 von %2 übersprungen: Sie ist keine vCard-Eigenschaft</translation>
        </message>
        <message>
            <source>Skipped line %1 of %2 in the card "%3": it is no vCard property</source>
            <translation>Zeile %1 von %2 in der Karte „%3“ übersprungen: Sie ist keine vCard-Eigenschaft</translation>
        </message>
        <message>
            <source>Left out the card at line %1 of %2: it has no END:VCARD and may be cut off</source>
            <translation>Die Karte in Zeile %1 von %2 wurde ausgelassen: Sie hat kein END:VCARD und ist womöglich abgeschnitten</translation>
        </message>
        <message>
            <source>Left out the card "%3" at line %1 of %2: it has no END:VCARD and may be cut off</source>
            <translation>Die Karte „%3“ in Zeile %1 von %2 wurde ausgelassen: Sie hat kein END:VCARD und ist womöglich abgeschnitten</translation>
        </message>
        <message>
            <source>Left out the card at line %1 of %2: it has too many lines</source>
            <translation>Die Karte in Zeile %1 von %2 wurde ausgelassen: Sie hat zu viele Zeilen</translation>
        </message>
        <message>
            <source>%1 more problems in %2 were not listed</source>
            <translation>%1 weitere Probleme in %2 wurden nicht aufgeführt</translation>
        </message>
        <message>
            <source>Left out "%1" of %2: it is no e-mail address</source>
            <translation>„%1“ aus %2 wurde ausgelassen: Es ist keine E-Mail-Adresse</translation>
        </message>
        <message>
            <source>Left out "%1" of the card "%2" in %3: it is no e-mail address</source>
            <translation>„%1“ aus der Karte „%2“ in %3 wurde ausgelassen: Es ist keine E-Mail-Adresse</translation>
        </message>
        <message>
            <source>Left out "%1" of the list "%2" in %3: it is no e-mail address</source>
            <translation>„%1“ aus der Liste „%2“ in %3 wurde ausgelassen: Es ist keine E-Mail-Adresse</translation>
        </message>
        <message>
            <source>vCard file, %1 people</source>
            <translation>vCard-Datei, %1 Personen</translation>
        </message>
        <message>
            <source>%1 vCard files, %2 people</source>
            <translation>%1 vCard-Dateien, %2 Personen</translation>
        </message>
        <message>
            <source>Tab-separated</source>
            <translation>Tabulatorgetrennt</translation>
        </message>
        <message>
            <source>Semicolon-separated</source>
            <translation>Semikolongetrennt</translation>
        </message>
        <message>
            <source>Comma-separated</source>
            <translation>Kommagetrennt</translation>
        </message>
        <message>
            <source>Separated by "%1"</source>
            <translation>Getrennt durch „%1“</translation>
        </message>
        <message>
            <source>Line %1 of %2 has no e-mail address and was left out</source>
            <translation>Zeile %1 von %2 hat keine E-Mail-Adresse und wurde ausgelassen</translation>
        </message>
        <message>
            <source>Line %1 of %2: "%3" is no e-mail address; the row was left out</source>
            <translation>Zeile %1 von %2: „%3“ ist keine E-Mail-Adresse; die Zeile wurde ausgelassen</translation>
        </message>
        <message>
            <source>Line %1 of %2: %3 is already on line %4; the row was left out</source>
            <translation>Zeile %1 von %2: %3 steht schon in Zeile %4; die Zeile wurde ausgelassen</translation>
        </message>
        <message>
            <source>%1 more rows of %2 were left out</source>
            <translation>%1 weitere Zeilen von %2 wurden ausgelassen</translation>
        </message>
        <message>
            <source>%1, %2, %3 rows</source>
            <translation>%1, %2, %3 Zeilen</translation>
        </message>
        <message>
            <source>Column %1</source>
            <translation>Spalte %1</translation>
        </message>
        <message>
            <source>Could not read all of the list %1</source>
            <translation>Die Liste %1 konnte nicht vollständig gelesen werden</translation>
        </message>
        <message>
            <source>No column of %1 holds e-mail addresses</source>
            <translation>Keine Spalte von %1 enthält E-Mail-Adressen</translation>
        </message>
        <message>
            <source>No credential store is running, so the password cannot be read: start the desktop's keyring (GNOME Keyring, KWallet or another Secret Service), or choose no authentication in Preferences.</source>
            <translation>Es läuft kein Passwortspeicher, daher kann das Passwort nicht gelesen werden: Starten Sie den Schlüsselbund der Arbeitsumgebung (GNOME-Schlüsselbund, KWallet oder einen anderen Secret Service) oder wählen Sie in den Einstellungen keine Anmeldung.</translation>
        </message>
        <message>
            <source>[Mailing stopped at </source>
            <translation>[Versand angehalten am </translation>
        </message>
        <message>
            <source>Message sent.</source>
            <translation>Nachricht gesendet.</translation>
        </message>
        <message>
            <source>The file %1 is refused: the list has no folder its files may come from.</source>
            <translation>Die Datei %1 wird abgelehnt: Für die Liste ist kein Ordner festgelegt, aus dem ihre Dateien stammen dürfen.</translation>
        </message>
        <message>
            <source>The file %1 does not exist.</source>
            <translation>Die Datei %1 existiert nicht.</translation>
        </message>
        <message>
            <source>The file %1 is refused: it is not inside %2.</source>
            <translation>Die Datei %1 wird abgelehnt: Sie liegt nicht in %2.</translation>
        </message>
        <message>
            <source>The file %1 is refused: it is a hidden file or in a hidden folder.</source>
            <translation>Die Datei %1 wird abgelehnt: Sie ist eine versteckte Datei oder liegt in einem versteckten Ordner.</translation>
        </message>
        <message>
            <source>The file %1 is refused: it is not an ordinary file.</source>
            <translation>Die Datei %1 wird abgelehnt: Sie ist keine gewöhnliche Datei.</translation>
        </message>
        <message>
            <source>The file %1 cannot be read.</source>
            <translation>Die Datei %1 kann nicht gelesen werden.</translation>
        </message>
        <message>
            <source>Line %1 of %2 held control characters; they were removed</source>
            <translation>Zeile %1 von %2 enthielt Steuerzeichen; sie wurden entfernt</translation>
        </message>
        <message>
            <source>The attachment %1 is gone.</source>
            <translation>Der Anhang %1 ist nicht mehr da.</translation>
        </message>
        <message>
            <source>The attachment %1 has changed since the mailing began.</source>
            <translation>Der Anhang %1 hat sich seit Beginn des Versands geändert.</translation>
        </message>
        <message>
            <source>'%1' is not a wait: write seconds, or minutes and hours with m or h, as in 90, 5m or 1h.</source>
            <translation>'%1' ist keine Wartezeit: Geben Sie Sekunden an, oder Minuten und Stunden mit m oder h, etwa 90, 5m oder 1h.</translation>
        </message>
        <message>
            <source>'%1' is no wait: each is at least 1 second; write none for no new tries.</source>
            <translation>'%1' ist keine Wartezeit: Jede dauert mindestens 1 Sekunde; none bedeutet keine neuen Versuche.</translation>
        </message>
        <message>
            <source>'%1' is too long: each wait is at most %2 hours.</source>
            <translation>'%1' ist zu lang: Jede Wartezeit dauert höchstens %2 Stunden.</translation>
        </message>
        <message>
            <source>There are more than %1 waits.</source>
            <translation>Das sind mehr als %1 Wartezeiten.</translation>
        </message>
        <message>
            <source>The 'Retry After:' preference value cannot be used: %1</source>
            <translation>Die Einstellung 'Erneut versuchen nach:' ist nicht verwendbar: %1</translation>
        </message>
        <message>
            <source>The 'Reply-To:' preference value is not a valid e-mail address.</source>
            <translation>Der Einstellungswert 'Antwort an:' ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>The unsubscribe link's web address must be an https address that holds {token}.</source>
            <translation>Die Webadresse des Abmeldelinks muss eine https-Adresse mit {token} sein.</translation>
        </message>
        <message>
            <source>The 'Sending Hours:' preference value cannot be used: %@</source>
            <translation>Die Einstellung 'Versandzeiten:' ist nicht verwendbar: %@</translation>
        </message>
    </context>
</TS>
