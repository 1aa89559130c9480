<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
    <context>
        <name>AboutDialog</name>
        <message>
            <source>About Vemko</source>
            <translation>Über Vemko</translation>
        </message>
        <message>
            <source>&lt;h2&gt;Vemko %1&lt;/h2&gt;</source>
            <translation>&lt;h2&gt;Vemko %1&lt;/h2&gt;</translation>
        </message>
        <message>
            <source>Personalised e-mail to each member of a group, over your own SMTP server.</source>
            <translation>Persönliche E-Mails an jedes Mitglied einer Gruppe, über Ihren eigenen SMTP-Server.</translation>
        </message>
        <message>
            <source>© Corvane Software. Licence: %1.</source>
            <translation>© Corvane Software. Lizenz: %1.</translation>
        </message>
    </context>
    <context>
        <name>AddressBook</name>
        <message numerus="yes">
            <source>vCard file, %Ln people</source>
            <translation>
                <numerusform>vCard-Datei, %Ln Person</numerusform>
                <numerusform>vCard-Datei, %Ln Personen</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%1 vCard files, %Ln people</source>
            <translation>
                <numerusform>%1 vCard-Dateien, %Ln Person</numerusform>
                <numerusform>%1 vCard-Dateien, %Ln Personen</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>ApplicationService</name>
        <message>
            <source>Warning: resume: there is no unfinished mailing to take up.</source>
            <translation>Warnung: Fortsetzen: Es gibt keinen unterbrochenen Versand, der fortgesetzt werden kann.</translation>
        </message>
    </context>
    <context>
        <name>AttachmentListModel</name>
        <message>
            <source>Many mail servers refuse messages over 25 MB; this message is %1.</source>
            <translation>Viele Mailserver lehnen Nachrichten über 25 MB ab; diese Nachricht ist %1 groß.</translation>
        </message>
        <message>
            <source>%1 (%2)</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Datei</translation>
        </message>
    </context>
    <context>
        <name>AttachmentsWindow</name>
        <message>
            <source>Attachments</source>
            <translation>Anhänge</translation>
        </message>
        <message>
            <source>Files listed here are attached to every message. Add them with Add Files… or drag them in from a file manager, drag rows to reorder them, double-click a row to open its file.</source>
            <translation>Die hier aufgeführten Dateien werden an jede Nachricht angehängt. Fügen Sie sie mit „Dateien hinzufügen…“ hinzu oder ziehen Sie sie aus einem Dateimanager hierher; ziehen Sie Zeilen, um die Reihenfolge zu ändern, und doppelklicken Sie auf eine Zeile, um ihre Datei zu öffnen.</translation>
        </message>
        <message>
            <source>Files attached to every message, in the order in which they are attached</source>
            <translation>Dateien, die an jede Nachricht angehängt werden, in der Reihenfolge, in der sie angehängt werden</translation>
        </message>
        <message>
            <source>Message size warning</source>
            <translation>Warnung zur Nachrichtengröße</translation>
        </message>
        <message>
            <source>Total size of the attachments</source>
            <translation>Gesamtgröße der Anhänge</translation>
        </message>
        <message>
            <source>&amp;Undo Delete All</source>
            <translation>„Alle entfernen“ &amp;rückgängig machen</translation>
        </message>
        <message>
            <source>Put back the files Delete All removed</source>
            <translation>Die mit „Alle entfernen“ entfernten Dateien wiederherstellen</translation>
        </message>
        <message>
            <source>Add &amp;Files…</source>
            <translation>&amp;Dateien hinzufügen…</translation>
        </message>
        <message>
            <source>Choose files to attach (Ctrl+Shift+O)</source>
            <translation>Dateien zum Anhängen auswählen (Strg+Umschalt+O)</translation>
        </message>
        <message>
            <source>&amp;Delete</source>
            <translation>&amp;Entfernen</translation>
        </message>
        <message>
            <source>Remove the selected files from the list, or every file when none is selected</source>
            <translation>Die ausgewählten Dateien aus der Liste entfernen, oder alle Dateien, wenn keine ausgewählt ist</translation>
        </message>
        <message>
            <source>Delete attachments</source>
            <translation>Anhänge entfernen</translation>
        </message>
        <message>
            <source>Add Files</source>
            <translation>Dateien hinzufügen</translation>
        </message>
        <message>
            <source>All files (*)</source>
            <translation>Alle Dateien (*)</translation>
        </message>
        <message>
            <source>1 file, %1</source>
            <translation>1 Datei, %1</translation>
        </message>
        <message>
            <source>%1 files, %2</source>
            <translation>%1 Dateien, %2</translation>
        </message>
        <message>
            <source>No files attached</source>
            <translation>Keine Dateien angehängt</translation>
        </message>
        <message>
            <source>1 file attached</source>
            <translation>1 Datei angehängt</translation>
        </message>
        <message>
            <source>%1 files attached</source>
            <translation>%1 Dateien angehängt</translation>
        </message>
        <message>
            <source>(%1)</source>
            <translation>(%1)</translation>
        </message>
        <message>
            <source>Delete &amp;All</source>
            <translation>&amp;Alle entfernen</translation>
        </message>
    </context>
    <context>
        <name>BounceCheck</name>
        <message>
            <source>bounced</source>
            <translation>abgewiesen</translation>
        </message>
        <message>
            <source>bounced (%1)</source>
            <translation>abgewiesen (%1)</translation>
        </message>
        <message>
            <source>The run's journal could not be written.</source>
            <translation>Das Protokoll des Laufs konnte nicht geschrieben werden.</translation>
        </message>
        <message>
            <source>The do-not-mail list could not be written: %1</source>
            <translation>Die Nicht-anschreiben-Liste konnte nicht geschrieben werden: %1</translation>
        </message>
        <message>
            <source>The do-not-mail list could not be written.</source>
            <translation>Die Nicht-anschreiben-Liste konnte nicht geschrieben werden.</translation>
        </message>
    </context>
    <context>
        <name>BrowserCapture</name>
        <message>
            <source>The front browser web page could not be retreived</source>
            <translation>Die Webseite des vorderen Browsers konnte nicht abgerufen werden</translation>
        </message>
        <message>
            <source>Please make sure your browser is running and displaying a web page.</source>
            <translation>Bitte stellen Sie sicher, dass Ihr Browser läuft und eine Webseite anzeigt.</translation>
        </message>
    </context>
    <context>
        <name>CommandLine</name>
        <message>
            <source>Try 'vemko %1 --help'.</source>
            <translation>Mehr dazu mit 'vemko %1 --help'.</translation>
        </message>
        <message>
            <source>Usage: vemko [COMMAND] [options]

Without a command, Vemko opens its window. The commands run without a display and share
the window's preferences, password, journal and history:

  send      send a message to a list, a group of the address book, or one address
  resume    take up the mailing a crash, a signal or a quit cut short
  history   list the past mailings, or the people of one
  check     check the settings and the server with a test message to yourself

'vemko COMMAND --help' describes each one; 'man vemko' describes them all.
Exit status: 0 all accepted, 1 some refused, deferred or uncertain, 2 bad usage or input,
3 settings or login failed, 4 stopped by a signal.
</source>
            <translation>Aufruf: vemko [BEFEHL] [Optionen]

Ohne Befehl öffnet Vemko sein Fenster. Die Befehle laufen ohne Bildschirm und teilen mit
dem Fenster Einstellungen, Passwort, Protokoll und Verlauf:

  send      eine Nachricht an eine Liste, eine Gruppe des Adressbuchs oder eine Adresse senden
  resume    den Versand fortsetzen, den ein Absturz, ein Signal oder ein Beenden abgebrochen hat
  history   die bisherigen Versände auflisten, oder die Empfänger eines Versands
  check     die Einstellungen und den Server mit einer Testnachricht an Sie selbst prüfen

'vemko BEFEHL --help' beschreibt jeden Befehl, 'man vemko' alle zusammen.
Rückgabewert: 0 alle angenommen, 1 einige abgelehnt, zurückgestellt oder ungewiss, 2 falscher
Aufruf oder falsche Eingabe, 3 Einstellungen oder Anmeldung gescheitert, 4 durch ein Signal beendet.
</translation>
        </message>
        <message>
            <source>Shows this help.</source>
            <translation>Zeigt diese Hilfe.</translation>
        </message>
        <message>
            <source>Usage: vemko %1 [options]</source>
            <translation>Aufruf: vemko %1 [Optionen]</translation>
        </message>
        <message>
            <source>unexpected argument '%1'</source>
            <translation>unerwartetes Argument '%1'</translation>
        </message>
        <message>
            <source>cannot read %1: %2</source>
            <translation>%1 kann nicht gelesen werden: %2</translation>
        </message>
        <message>
            <source>warning: %1</source>
            <translation>Warnung: %1</translation>
        </message>
        <message>
            <source>the template attaches %1, which is not there</source>
            <translation>die Vorlage hängt %1 an, die Datei gibt es aber nicht</translation>
        </message>
        <message>
            <source>Send to 1 person? [y/N] </source>
            <translation>An 1 Person senden? [j/N] </translation>
        </message>
        <message>
            <source>Send to %1 people? [y/N] </source>
            <translation>An %1 Personen senden? [j/N] </translation>
        </message>
        <message>
            <source>y</source>
            <translation>j</translation>
        </message>
        <message>
            <source>yes</source>
            <translation>ja</translation>
        </message>
        <message>
            <source>Sent later: the mailing waits until %1, listed in History; ending this command leaves it there for Vemko's window.</source>
            <translation>Später senden: der Versand wartet bis %1 und steht im Verlauf; wird dieser Befehl beendet, bleibt er dort für Vemkos Fenster.</translation>
        </message>
        <message>
            <source>note: the mailing "%1" stopped with %2 left to mail; 'vemko resume' takes it up.</source>
            <translation>Hinweis: Der Versand "%1" wurde mit %2 noch offenen Empfängern unterbrochen; 'vemko resume' setzt ihn fort.</translation>
        </message>
        <message>
            <source>The message: a template file saved from the window.</source>
            <translation>Die Nachricht: eine im Fenster gespeicherte Vorlagendatei.</translation>
        </message>
        <message>
            <source>FILE</source>
            <translation>DATEI</translation>
        </message>
        <message>
            <source>The subject, for a message given as files.</source>
            <translation>Der Betreff, für eine als Dateien angegebene Nachricht.</translation>
        </message>
        <message>
            <source>TEXT</source>
            <translation>TEXT</translation>
        </message>
        <message>
            <source>The HTML body, from a file (UTF-8).</source>
            <translation>Der HTML-Text, aus einer Datei (UTF-8).</translation>
        </message>
        <message>
            <source>The plain-text body, from a file (UTF-8).</source>
            <translation>Der reine Text, aus einer Datei (UTF-8).</translation>
        </message>
        <message>
            <source>The recipients: a CSV or TSV list; its columns are tags.</source>
            <translation>Die Empfänger: eine CSV- oder TSV-Liste; ihre Spalten sind Platzhalter.</translation>
        </message>
        <message>
            <source>The recipients: a group of the address book of Preferences.</source>
            <translation>Die Empfänger: eine Gruppe des Adressbuchs aus den Einstellungen.</translation>
        </message>
        <message>
            <source>NAME</source>
            <translation>NAME</translation>
        </message>
        <message>
            <source>The recipient: one address.</source>
            <translation>Der Empfänger: eine Adresse.</translation>
        </message>
        <message>
            <source>ADDRESS</source>
            <translation>ADRESSE</translation>
        </message>
        <message>
            <source>Only the people whose column has (=) or has not (!=) the value.</source>
            <translation>Nur die Personen, deren Spalte den Wert hat (=) oder nicht hat (!=).</translation>
        </message>
        <message>
            <source>COLUMN=VALUE</source>
            <translation>SPALTE=WERT</translation>
        </message>
        <message>
            <source>Sends at the time (HH:MM, YYYY-MM-DD HH:MM or ISO 8601): the mailing is recorded as sent later, listed in History, and this command waits for it; ended before, it leaves the mailing for the window, or for 'vemko resume --catch-up' once its time has passed.</source>
            <translation>Sendet zur angegebenen Zeit (HH:MM, JJJJ-MM-TT HH:MM oder ISO 8601): der Versand wird als später zu senden vermerkt, steht im Verlauf, und dieser Befehl wartet darauf; vorher beendet, bleibt er für das Fenster oder, wenn seine Zeit vorbei ist, für „vemko resume --catch-up“.</translation>
        </message>
        <message>
            <source>TIME</source>
            <translation>ZEIT</translation>
        </message>
        <message>
            <source>Writes each person's message as an .eml file into the folder; nothing is sent or recorded.</source>
            <translation>Schreibt die Nachricht jeder Person als .eml-Datei in den Ordner; nichts wird gesendet oder festgehalten.</translation>
        </message>
        <message>
            <source>FOLDER</source>
            <translation>ORDNER</translation>
        </message>
        <message>
            <source>Sends to a group without asking first.</source>
            <translation>Sendet an eine Gruppe, ohne vorher zu fragen.</translation>
        </message>
        <message>
            <source>Shows every status line on standard error.</source>
            <translation>Zeigt jede Statuszeile auf der Standardfehlerausgabe.</translation>
        </message>
        <message>
            <source>Sends one personalised message to each person of a list or group, or to one address, with the window's settings.</source>
            <translation>Sendet jeder Person einer Liste oder Gruppe, oder einer Adresse, eine persönliche Nachricht, mit den Einstellungen des Fensters.</translation>
        </message>
        <message>
            <source>give the message either as --template FILE or as --subject, --html and/or --text</source>
            <translation>geben Sie die Nachricht entweder als --template DATEI oder als --subject, --html und/oder --text an</translation>
        </message>
        <message>
            <source>--subject goes with --html and --text, not with --template</source>
            <translation>--subject gehört zu --html und --text, nicht zu --template</translation>
        </message>
        <message>
            <source>name the recipients with one of --list FILE, --group NAME or --to ADDRESS</source>
            <translation>nennen Sie die Empfänger mit einem von --list DATEI, --group NAME oder --to ADRESSE</translation>
        </message>
        <message>
            <source>--filter applies to a list or a group, not to --to</source>
            <translation>--filter gilt für eine Liste oder Gruppe, nicht für --to</translation>
        </message>
        <message>
            <source>--filter takes COLUMN=VALUE or COLUMN!=VALUE, not '%1'</source>
            <translation>--filter erwartet SPALTE=WERT oder SPALTE!=WERT, nicht '%1'</translation>
        </message>
        <message>
            <source>--at takes HH:MM, YYYY-MM-DD HH:MM or an ISO 8601 time, not '%1'</source>
            <translation>--at erwartet HH:MM, JJJJ-MM-TT HH:MM oder eine Zeit nach ISO 8601, nicht '%1'</translation>
        </message>
        <message>
            <source>the list %1 is not there</source>
            <translation>die Liste %1 gibt es nicht</translation>
        </message>
        <message>
            <source>%1 holds no recipient list</source>
            <translation>%1 enthält keine Empfängerliste</translation>
        </message>
        <message>
            <source>the address book has no groups</source>
            <translation>das Adressbuch hat keine Gruppen</translation>
        </message>
        <message>
            <source>the address book has no group '%1'; it has: %2</source>
            <translation>das Adressbuch hat keine Gruppe '%1'; es hat: %2</translation>
        </message>
        <message>
            <source>the list has no column '%1'</source>
            <translation>die Liste hat keine Spalte '%1'</translation>
        </message>
        <message>
            <source>nobody to mail: the group is empty or the filter leaves nobody</source>
            <translation>niemand zu beschicken: die Gruppe ist leer, oder der Filter lässt niemanden übrig</translation>
        </message>
        <message>
            <source>cannot make the folder %1</source>
            <translation>der Ordner %1 kann nicht angelegt werden</translation>
        </message>
        <message>
            <source>%1 already holds %2; choose an empty folder</source>
            <translation>%1 enthält bereits %2; wählen Sie einen leeren Ordner</translation>
        </message>
        <message>
            <source>The web page could not be fetched: %1</source>
            <translation>Die Webseite konnte nicht geladen werden: %1</translation>
        </message>
        <message>
            <source>Messages written to %1: %2; nothing was sent.</source>
            <translation>In %1 geschriebene Nachrichten: %2; nichts wurde gesendet.</translation>
        </message>
        <message>
            <source>a group send needs --yes when nobody is at a terminal to confirm it</source>
            <translation>ein Gruppenversand braucht --yes, wenn niemand an einem Terminal ihn bestätigen kann</translation>
        </message>
        <message>
            <source>Nothing was sent.</source>
            <translation>Nichts wurde gesendet.</translation>
        </message>
        <message>
            <source>there is no unfinished mailing to take up</source>
            <translation>es gibt keinen unterbrochenen Versand, der fortgesetzt werden könnte</translation>
        </message>
        <message>
            <source>The mailing "%1" was due %2 and has not gone out; 'vemko resume --catch-up' sends it.</source>
            <translation>Der Versand „%1“ war %2 fällig und ist nicht erfolgt; „vemko resume --catch-up“ sendet ihn.</translation>
        </message>
        <message>
            <source>Sending "%1", due %2.</source>
            <translation>„%1“ wird gesendet, fällig %2.</translation>
        </message>
        <message>
            <source>Sends a mailing that was to be sent later and whose time passed while nothing ran to send it.</source>
            <translation>Sendet einen später zu sendenden Versand, dessen Zeit verstrichen ist, während nichts lief, um ihn zu senden.</translation>
        </message>
        <message>
            <source>Takes up the mailing that a crash, a signal or a quit cut short, with the message it began with; people it may have mailed are not mailed again. A mailing to be sent later whose time has passed is named, and sent with --catch-up.</source>
            <translation>Nimmt den Versand wieder auf, den ein Absturz, ein Signal oder ein Beenden abgebrochen hat, mit der Nachricht, mit der er begann; wer schon angeschrieben sein könnte, wird nicht noch einmal angeschrieben. Ein später zu sendender Versand, dessen Zeit verstrichen ist, wird genannt und mit --catch-up gesendet.</translation>
        </message>
        <message>
            <source>the journal %1 does not hold its message; resume it in the window</source>
            <translation>das Protokoll %1 enthält seine Nachricht nicht; setzen Sie den Versand im Fenster fort</translation>
        </message>
        <message>
            <source>warning: the journal %1 is damaged: %2 What could be read is used.</source>
            <translation>Warnung: Das Protokoll %1 ist beschädigt: %2 Was lesbar ist, wird verwendet.</translation>
        </message>
        <message>
            <source>Resuming "%1": %2 left to mail.</source>
            <translation>Setze "%1" fort: %2 noch zu senden.</translation>
        </message>
        <message>
            <source>The people of one mailing and what happened to each.</source>
            <translation>Die Empfänger eines Versands und was mit jeder Nachricht geschah.</translation>
        </message>
        <message>
            <source>ID</source>
            <translation>ID</translation>
        </message>
        <message>
            <source>Writes CSV (no cell begins a formula) instead of aligned columns.</source>
            <translation>Schreibt CSV (keine Zelle beginnt eine Formel) statt ausgerichteter Spalten.</translation>
        </message>
        <message>
            <source>Lists the mailings the journal keeps, newest first, or with --run the people of one.</source>
            <translation>Listet die protokollierten Versände auf, den neuesten zuerst, oder mit --run die Empfänger eines Versands.</translation>
        </message>
        <message>
            <source>Started</source>
            <translation>Begonnen</translation>
        </message>
        <message>
            <source>State</source>
            <translation>Stand</translation>
        </message>
        <message>
            <source>Sent</source>
            <translation>Gesendet</translation>
        </message>
        <message>
            <source>Refused</source>
            <translation>Abgelehnt</translation>
        </message>
        <message>
            <source>Uncertain</source>
            <translation>Ungewiss</translation>
        </message>
        <message>
            <source>Left</source>
            <translation>Offen</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Gruppe</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Betreff</translation>
        </message>
        <message>
            <source>there is no mailing %1; 'vemko history' lists them</source>
            <translation>es gibt keinen Versand %1; 'vemko history' listet sie auf</translation>
        </message>
        <message>
            <source>Address</source>
            <translation>Adresse</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>Outcome</source>
            <translation>Ergebnis</translation>
        </message>
        <message>
            <source>Time</source>
            <translation>Zeit</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>Antwort</translation>
        </message>
        <message>
            <source>Checks the settings a mailing needs, then the server, the login and the sender with a short test message to your own address.</source>
            <translation>Prüft die Einstellungen, die ein Versand braucht, dann Server, Anmeldung und Absender mit einer kurzen Testnachricht an Ihre eigene Adresse.</translation>
        </message>
    </context>
    <context>
        <name>CommandTokenSource</name>
        <message>
            <source>Name the program that prints an access token in 'Token Command:'.</source>
            <translation>Geben Sie unter „Token-Befehl:“ das Programm an, das ein Zugriffstoken ausgibt.</translation>
        </message>
        <message>
            <source>The token command %1 gave no access token within %2 seconds.</source>
            <translation>Der Token-Befehl %1 hat innerhalb von %2 Sekunden kein Zugriffstoken geliefert.</translation>
        </message>
        <message>
            <source>The token command %1 could not be started: %2</source>
            <translation>Der Token-Befehl %1 konnte nicht gestartet werden: %2</translation>
        </message>
        <message>
            <source>The token command %1 ended abnormally.</source>
            <translation>Der Token-Befehl %1 wurde unerwartet beendet.</translation>
        </message>
        <message>
            <source>The token command %1 failed (exit status %2).</source>
            <translation>Der Token-Befehl %1 ist fehlgeschlagen (Exit-Status %2).</translation>
        </message>
        <message>
            <source>The token command %1 printed no access token.</source>
            <translation>Der Token-Befehl %1 hat kein Zugriffstoken ausgegeben.</translation>
        </message>
    </context>
    <context>
        <name>ContactsWindow</name>
        <message>
            <source>Contacts</source>
            <translation>Kontakte</translation>
        </message>
        <message>
            <source>Search names and addresses</source>
            <translation>Namen und Adressen durchsuchen</translation>
        </message>
        <message>
            <source>Search</source>
            <translation>Suchen</translation>
        </message>
        <message>
            <source>&amp;Open List…</source>
            <translation>Liste ö&amp;ffnen…</translation>
        </message>
        <message>
            <source>Read recipients from a CSV or TSV list, or from vCards</source>
            <translation>Empfänger aus einer CSV- oder TSV-Liste oder aus vCards lesen</translation>
        </message>
        <message>
            <source>Open a recipient list</source>
            <translation>Eine Empfängerliste öffnen</translation>
        </message>
        <message>
            <source>&amp;Address column:</source>
            <translation>&amp;Adressspalte:</translation>
        </message>
        <message>
            <source>Address column</source>
            <translation>Adressspalte</translation>
        </message>
        <message>
            <source>&amp;Name:</source>
            <translation>&amp;Name:</translation>
        </message>
        <message>
            <source>Name column</source>
            <translation>Namensspalte</translation>
        </message>
        <message>
            <source>+</source>
            <translation>+</translation>
        </message>
        <message>
            <source>Second name column</source>
            <translation>Zweite Namensspalte</translation>
        </message>
        <message>
            <source>&amp;Files From…</source>
            <translation>&amp;Dateien aus…</translation>
        </message>
        <message>
            <source>Folder of the list's files</source>
            <translation>Ordner der Dateien der Liste</translation>
        </message>
        <message>
            <source>&amp;Groups</source>
            <translation>&amp;Gruppen</translation>
        </message>
        <message>
            <source>Groups</source>
            <translation>Gruppen</translation>
        </message>
        <message>
            <source>&amp;People</source>
            <translation>&amp;Personen</translation>
        </message>
        <message>
            <source>People</source>
            <translation>Personen</translation>
        </message>
        <message>
            <source>Recipients in this run</source>
            <translation>Empfänger dieses Versands</translation>
        </message>
        <message>
            <source>Details</source>
            <translation>Details</translation>
        </message>
        <message>
            <source>Details of the selected person</source>
            <translation>Details der ausgewählten Person</translation>
        </message>
        <message>
            <source>&amp;Email</source>
            <translation>&amp;E-Mail</translation>
        </message>
        <message>
            <source>Email addresses of the selected person</source>
            <translation>E-Mail-Adressen der ausgewählten Person</translation>
        </message>
        <message>
            <source>&amp;Whole Group</source>
            <translation>Ganze Gr&amp;uppe</translation>
        </message>
        <message>
            <source>Queue every member of the selected group for one message each</source>
            <translation>Jedes Mitglied der ausgewählten Gruppe für je eine Nachricht einreihen</translation>
        </message>
        <message>
            <source>Whole Group</source>
            <translation>Ganze Gruppe</translation>
        </message>
        <message>
            <source>Re&amp;load</source>
            <translation>Neu &amp;laden</translation>
        </message>
        <message>
            <source>Reload the address book</source>
            <translation>Das Adressbuch neu laden</translation>
        </message>
        <message>
            <source>Column %1</source>
            <translation>Spalte %1</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>Email</source>
            <translation>E-Mail</translation>
        </message>
        <message>
            <source>First name</source>
            <translation>Vorname</translation>
        </message>
        <message>
            <source>Last name</source>
            <translation>Nachname</translation>
        </message>
        <message>
            <source>(no name)</source>
            <translation>(kein Name)</translation>
        </message>
        <message>
            <source>All Contacts</source>
            <translation>Alle Kontakte</translation>
        </message>
        <message>
            <source>%1 (%2)</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>Reading %1 contacts…</source>
            <translation>%1 Kontakte werden gelesen…</translation>
        </message>
        <message>
            <source>%1 from %2</source>
            <translation>%1 aus %2</translation>
        </message>
        <message>
            <source>…and %1 more</source>
            <translation>…und %1 weitere</translation>
        </message>
        <message>
            <source> · %1 problems</source>
            <translation> · %1 Probleme</translation>
        </message>
        <message>
            <source>Reading contacts…</source>
            <translation>Kontakte werden gelesen…</translation>
        </message>
        <message>
            <source>Select a person to see what the list holds for them.</source>
            <translation>Wählen Sie eine Person aus, um zu sehen, was die Liste über sie enthält.</translation>
        </message>
        <message>
            <source>%1:</source>
            <translation>%1:</translation>
        </message>
        <message numerus="yes">
            <source>%Ln people</source>
            <translation>
                <numerusform>%Ln Person</numerusform>
                <numerusform>%Ln Personen</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 of %2</source>
            <translation>%1 von %2</translation>
        </message>
        <message>
            <source>(none)</source>
            <translation>(keine)</translation>
        </message>
        <message>
            <source>The files this list attaches may come only from %1 and its subfolders. Click to choose another folder.</source>
            <translation>Die Dateien, die diese Liste anhängt, dürfen nur aus %1 und seinen Unterordnern stammen. Klicken, um einen anderen Ordner zu wählen.</translation>
        </message>
        <message>
            <source>Folder of the List's Files</source>
            <translation>Ordner der Dateien der Liste</translation>
        </message>
        <message>
            <source>Open List</source>
            <translation>Liste öffnen</translation>
        </message>
        <message>
            <source>Recipient lists (*.csv *.tsv);;vCards (*.vcf *.vcard);;All files (*)</source>
            <translation>Empfängerlisten (*.csv *.tsv);;vCards (*.vcf *.vcard);;Alle Dateien (*)</translation>
        </message>
    </context>
    <context>
        <name>CsvList</name>
        <message numerus="yes">
            <source>%1, %2, %Ln rows</source>
            <translation>
                <numerusform>%1, %2, %Ln Zeile</numerusform>
                <numerusform>%1, %2, %Ln Zeilen</numerusform>
            </translation>
        </message>
    </context>
    <context>
        <name>DoNotMailList</name>
        <message>
            <source># Vemko never mails these addresses. One a line; after a tab, the date (YYYY-MM-DD), and after another tab, the reason.</source>
            <translation># Vemko schreibt diese Adressen nie an. Eine pro Zeile; nach einem Tabulator das Datum (JJJJ-MM-TT), nach einem weiteren Tabulator der Grund.</translation>
        </message>
        <message>
            <source>Line %1: "%2" is no e-mail address.</source>
            <translation>Zeile %1: „%2“ ist keine E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>Line %1 holds no e-mail address.</source>
            <translation>Zeile %1 enthält keine E-Mail-Adresse.</translation>
        </message>
    </context>
    <context>
        <name>DoNotMailWindow</name>
        <message>
            <source>Do-Not-Mail List</source>
            <translation>Nicht-anschreiben-Liste</translation>
        </message>
        <message>
            <source>No run mails these addresses, whatever the list or the script asks, until they are removed here.</source>
            <translation>Kein Versand schreibt diese Adressen an, was auch immer die Liste oder ein Skript verlangt, bis sie hier entfernt werden.</translation>
        </message>
        <message>
            <source>Addresses never to be mailed</source>
            <translation>Adressen, die nie angeschrieben werden</translation>
        </message>
        <message>
            <source>Email</source>
            <translation>E-Mail</translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Datum</translation>
        </message>
        <message>
            <source>Reason</source>
            <translation>Grund</translation>
        </message>
        <message>
            <source>&amp;Address:</source>
            <translation>&amp;Adresse:</translation>
        </message>
        <message>
            <source>name@example.org</source>
            <translation>name@example.org</translation>
        </message>
        <message>
            <source>A&amp;dd</source>
            <translation>&amp;Hinzufügen</translation>
        </message>
        <message>
            <source>&amp;Remove</source>
            <translation>&amp;Entfernen</translation>
        </message>
        <message>
            <source>&amp;Import…</source>
            <translation>&amp;Importieren…</translation>
        </message>
        <message>
            <source>Adds every address of a CSV or text file</source>
            <translation>Fügt jede Adresse einer CSV- oder Textdatei hinzu</translation>
        </message>
        <message>
            <source>&amp;Export…</source>
            <translation>E&amp;xportieren…</translation>
        </message>
        <message>
            <source>added by hand</source>
            <translation>von Hand hinzugefügt</translation>
        </message>
        <message>
            <source>%1 is on the list already.</source>
            <translation>%1 steht schon auf der Liste.</translation>
        </message>
        <message>
            <source>%1 is not a valid e-mail address.</source>
            <translation>%1 ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>Import Addresses</source>
            <translation>Adressen importieren</translation>
        </message>
        <message>
            <source>Lists (*.csv *.tsv *.txt);;All files (*)</source>
            <translation>Listen (*.csv *.tsv *.txt);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Export the Do-Not-Mail List</source>
            <translation>Nicht-anschreiben-Liste exportieren</translation>
        </message>
        <message>
            <source>Text files (*.txt)</source>
            <translation>Textdateien (*.txt)</translation>
        </message>
        <message>
            <source>%1 cannot be written.</source>
            <translation>%1 kann nicht geschrieben werden.</translation>
        </message>
        <message>
            <source>1 address.</source>
            <translation>1 Adresse.</translation>
        </message>
        <message>
            <source>%1 addresses.</source>
            <translation>%1 Adressen.</translation>
        </message>
        <message>
            <source>Lines %1 of the file hold no address; they stay as they are.</source>
            <translation>Die Zeilen %1 der Datei enthalten keine Adresse; sie bleiben, wie sie sind.</translation>
        </message>
        <message>
            <source>The list cannot be saved: %1</source>
            <translation>Die Liste kann nicht gespeichert werden: %1</translation>
        </message>
        <message>
            <source>%1 cannot be read.</source>
            <translation>%1 kann nicht gelesen werden.</translation>
        </message>
        <message>
            <source>imported from %1</source>
            <translation>importiert aus %1</translation>
        </message>
        <message>
            <source>%1 of %2 addresses were new to the list.</source>
            <translation>%1 von %2 Adressen waren neu auf der Liste.</translation>
        </message>
        <message>
            <source>Add to the Do-Not-Mail List</source>
            <translation>Zur Nicht-anschreiben-Liste hinzufügen</translation>
        </message>
    </context>
    <context>
        <name>ImapSession</name>
        <message>
            <source>The mail server %1 refused the login for %2.</source>
            <translation>Der Mailserver %1 hat die Anmeldung von %2 abgelehnt.</translation>
        </message>
        <message>
            <source>The secure connection to %1 could not be set up (its certificate was not accepted); nothing was sent to it.</source>
            <translation>Die sichere Verbindung zu %1 kam nicht zustande (sein Zertifikat wurde nicht angenommen); es wurde nichts an ihn gesendet.</translation>
        </message>
        <message>
            <source>%1 does not offer STARTTLS, and Vemko logs in only over an encrypted connection.</source>
            <translation>%1 bietet kein STARTTLS an, und Vemko meldet sich nur über eine verschlüsselte Verbindung an.</translation>
        </message>
        <message>
            <source>The mail server %1 could not be found.</source>
            <translation>Der Mailserver %1 wurde nicht gefunden.</translation>
        </message>
        <message>
            <source>Could not connect to %1 on port %2.</source>
            <translation>Keine Verbindung zu %1 auf Port %2.</translation>
        </message>
        <message>
            <source>The mail server %1 did not answer in time.</source>
            <translation>Der Mailserver %1 hat nicht rechtzeitig geantwortet.</translation>
        </message>
        <message>
            <source>Stopped.</source>
            <translation>Angehalten.</translation>
        </message>
        <message>
            <source>The connection to %1 was lost.</source>
            <translation>Die Verbindung zu %1 ist abgebrochen.</translation>
        </message>
        <message>
            <source>The mail server %1 answered: %2</source>
            <translation>Der Mailserver %1 antwortete: %2</translation>
        </message>
        <message>
            <source>The IMAP client could not be started.</source>
            <translation>Der IMAP-Client ließ sich nicht starten.</translation>
        </message>
        <message>
            <source>That folder's name cannot be used in a command.</source>
            <translation>Der Name dieses Ordners lässt sich in keinem Befehl verwenden.</translation>
        </message>
    </context>
    <context>
        <name>LogPanel</name>
        <message>
            <source>Filter the log</source>
            <translation>Protokoll filtern</translation>
        </message>
        <message>
            <source>Log filter</source>
            <translation>Protokollfilter</translation>
        </message>
        <message>
            <source>Log</source>
            <translation>Protokoll</translation>
        </message>
        <message>
            <source>not sent</source>
            <translation>nicht gesendet</translation>
        </message>
        <message>
            <source>refused:</source>
            <translation>abgelehnt:</translation>
        </message>
        <message>
            <source>failed</source>
            <translation>fehlgeschlagen</translation>
        </message>
        <message>
            <source>Error</source>
            <translation>Fehler</translation>
        </message>
    </context>
    <context>
        <name>MailServerDiscovery</name>
        <message>
            <source>Google publishes daily limits only (500 messages a day for Gmail, 2,000 for Workspace): https://support.google.com/a/answer/166852</source>
            <translation>Google veröffentlicht nur Tageslimits (500 Nachrichten am Tag für Gmail, 2.000 für Workspace): https://support.google.com/a/answer/166852</translation>
        </message>
        <message>
            <source>Apple publishes a daily limit only (1,000 messages a day)</source>
            <translation>Apple veröffentlicht nur ein Tageslimit (1.000 Nachrichten am Tag)</translation>
        </message>
        <message>
            <source>DNS SRV records of </source>
            <translation>DNS-SRV-Einträge von </translation>
        </message>
    </context>
    <context>
        <name>MailboxActions</name>
        <message>
            <source>The inbox is being read already.</source>
            <translation>Der Posteingang wird bereits gelesen.</translation>
        </message>
        <message>
            <source>This run has no accepted message to look for bounces of.</source>
            <translation>Dieser Lauf hat keine angenommene Nachricht, zu der Unzustellbarkeitsberichte gesucht werden könnten.</translation>
        </message>
        <message>
            <source>Checking the inbox at %1 for bounces…</source>
            <translation>Der Posteingang auf %1 wird nach Unzustellbarkeitsberichten durchsucht …</translation>
        </message>
        <message>
            <source>The inbox could not be read: %1</source>
            <translation>Der Posteingang konnte nicht gelesen werden: %1</translation>
        </message>
        <message>
            <source>Bounces: %1 bounced, %2 delayed newly found (%3 reports read).</source>
            <translation>Unzustellbar: %1 abgewiesen, %2 verzögert neu gefunden (%3 Berichte gelesen).</translation>
        </message>
        <message numerus="yes">
            <source>%n people asked to unsubscribe by mail.</source>
            <translation>
                <numerusform>%n Person hat sich per E-Mail abgemeldet.</numerusform>
                <numerusform>%n Personen haben sich per E-Mail abgemeldet.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n added to the do-not-mail list.</source>
            <translation>
                <numerusform>%n auf die Nicht-anschreiben-Liste gesetzt.</numerusform>
                <numerusform>%n auf die Nicht-anschreiben-Liste gesetzt.</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n of the people bounced for good.</source>
            <translation>
                <numerusform>%n Person wurde endgültig abgewiesen.</numerusform>
                <numerusform>%n Personen wurden endgültig abgewiesen.</numerusform>
            </translation>
        </message>
        <message>
            <source>Later mailings leave the people on the do-not-mail list out.</source>
            <translation>Spätere Aussendungen lassen die Personen auf der Nicht-anschreiben-Liste aus.</translation>
        </message>
        <message numerus="yes">
            <source>Add the %n hard bounces to the do-not-mail list</source>
            <translation>
                <numerusform>Die %n endgültige Abweisung auf die Nicht-anschreiben-Liste setzen</numerusform>
                <numerusform>Die %n endgültigen Abweisungen auf die Nicht-anschreiben-Liste setzen</numerusform>
            </translation>
        </message>
        <message>
            <source>Not Now</source>
            <translation>Jetzt nicht</translation>
        </message>
        <message>
            <source>The do-not-mail list could not be written.</source>
            <translation>Die Nicht-anschreiben-Liste konnte nicht geschrieben werden.</translation>
        </message>
        <message>
            <source>1 report in the inbox matches this run.</source>
            <translation>1 Bericht im Posteingang gehört zu diesem Lauf.</translation>
        </message>
        <message>
            <source>%1 reports in the inbox match this run.</source>
            <translation>%1 Berichte im Posteingang gehören zu diesem Lauf.</translation>
        </message>
        <message>
            <source>They stay where they are unless you move them.</source>
            <translation>Sie bleiben, wo sie sind, solange Sie sie nicht verschieben.</translation>
        </message>
        <message>
            <source>Move Matched Bounces to a Folder…</source>
            <translation>Zugeordnete Berichte in einen Ordner verschieben …</translation>
        </message>
        <message>
            <source>Leave Them</source>
            <translation>Liegen lassen</translation>
        </message>
        <message>
            <source>The folders could not be listed: %1</source>
            <translation>Die Ordner konnten nicht aufgelistet werden: %1</translation>
        </message>
        <message>
            <source>Move the matched reports to:</source>
            <translation>Die zugeordneten Berichte verschieben nach:</translation>
        </message>
        <message>
            <source>%1 reports moved.</source>
            <translation>%1 Berichte verschoben.</translation>
        </message>
        <message>
            <source>The reports could not be moved: %1</source>
            <translation>Die Berichte konnten nicht verschoben werden: %1</translation>
        </message>
    </context>
    <context>
        <name>MailingExport</name>
        <message>
            <source>%1 cannot be written: %2</source>
            <translation>%1 kann nicht geschrieben werden: %2</translation>
        </message>
        <message>
            <source>%1 is there already and was not replaced.</source>
            <translation>%1 gibt es schon; die Datei wurde nicht ersetzt.</translation>
        </message>
    </context>
    <context>
        <name>MailingMailbox</name>
        <message>
            <source>The account's sign-in is not available.</source>
            <translation>Die Anmeldung des Kontos ist nicht verfügbar.</translation>
        </message>
        <message>
            <source>No access token for %1: %2</source>
            <translation>Kein Zugriffstoken für %1: %2</translation>
        </message>
        <message>
            <source>Logged in; 1 folder;</source>
            <translation>Angemeldet; 1 Ordner;</translation>
        </message>
        <message>
            <source>Logged in; %1 folders;</source>
            <translation>Angemeldet; %1 Ordner;</translation>
        </message>
        <message>
            <source>copies go to %1.</source>
            <translation>Kopien kommen nach %1.</translation>
        </message>
        <message>
            <source>no Sent folder was found.</source>
            <translation>kein Ordner für gesendete Nachrichten gefunden.</translation>
        </message>
    </context>
    <context>
        <name>MainWindow</name>
        <message>
            <source>Vemko</source>
            <translation>Vemko</translation>
        </message>
        <message>
            <source>Recipient &amp;Address:</source>
            <translation>Empfängeradr&amp;esse:</translation>
        </message>
        <message>
            <source>Recipient address</source>
            <translation>Empfängeradresse</translation>
        </message>
        <message>
            <source>name@example.org</source>
            <translation>name@example.org</translation>
        </message>
        <message>
            <source>Contacts (Ctrl+Shift+C)</source>
            <translation>Kontakte (Strg+Umschalt+C)</translation>
        </message>
        <message>
            <source>Contacts</source>
            <translation>Kontakte</translation>
        </message>
        <message>
            <source>Contacts…</source>
            <translation>Kontakte…</translation>
        </message>
        <message>
            <source>Recipient's &amp;Name:</source>
            <translation>Empfänger&amp;name:</translation>
        </message>
        <message>
            <source>Recipient name</source>
            <translation>Empfängername</translation>
        </message>
        <message>
            <source>&amp;Subject:</source>
            <translation>Betre&amp;ff:</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Betreff</translation>
        </message>
        <message>
            <source>Put a tag at the cursor of the subject or the message: a column of the list or a built-in tag, each shown with the first recipient's value</source>
            <translation>Einen Platzhalter an der Schreibmarke im Betreff oder in der Nachricht einfügen: eine Spalte der Liste oder einen eingebauten Platzhalter, jeweils mit dem Wert des ersten Empfängers</translation>
        </message>
        <message>
            <source>Insert field</source>
            <translation>Feld einfügen</translation>
        </message>
        <message>
            <source>Insert Field</source>
            <translation>Feld einfügen</translation>
        </message>
        <message>
            <source>&amp;Web Page:</source>
            <translation>&amp;Webseite:</translation>
        </message>
        <message>
            <source>Web page address</source>
            <translation>Adresse der Webseite</translation>
        </message>
        <message>
            <source>https://example.org/page.html (sent as an extra HTML part)</source>
            <translation>https://example.org/seite.html (als zusätzlicher HTML-Teil gesendet)</translation>
        </message>
        <message>
            <source>Take the page a running browser shows (Ctrl+Shift+B)</source>
            <translation>Die Seite übernehmen, die ein laufender Browser zeigt (Strg+Umschalt+B)</translation>
        </message>
        <message>
            <source>Take browser page</source>
            <translation>Browserseite übernehmen</translation>
        </message>
        <message>
            <source>From Browser</source>
            <translation>Aus dem Browser</translation>
        </message>
        <message>
            <source>Formatting</source>
            <translation>Formatierung</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Nachricht</translation>
        </message>
        <message>
            <source>Write the message. Insert Field, beside the subject, puts in a tag such as {toName} that is replaced for each recipient; {firstName|there} gives a fallback, {if Company}…{else}…{end} a condition.</source>
            <translation>Schreiben Sie die Nachricht. „Feld einfügen“ neben dem Betreff setzt einen Platzhalter wie {toName} ein, der für jeden Empfänger ersetzt wird; {firstName|du} gibt einen Ersatztext, {if Company}…{else}…{end} eine Bedingung.</translation>
        </message>
        <message>
            <source>Last result</source>
            <translation>Letztes Ergebnis</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>Progress</source>
            <translation>Fortschritt</translation>
        </message>
        <message>
            <source>The message as the recipient will get it (Ctrl+Shift+P)</source>
            <translation>Die Nachricht so, wie der Empfänger sie erhält (Strg+Umschalt+P)</translation>
        </message>
        <message>
            <source>Prev&amp;iew</source>
            <translation>&amp;Vorschau</translation>
        </message>
        <message>
            <source>Send or stop (Ctrl+Return)</source>
            <translation>Senden oder anhalten (Strg+Eingabe)</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>Senden</translation>
        </message>
        <message>
            <source>&amp;File</source>
            <translation>&amp;Datei</translation>
        </message>
        <message>
            <source>Recent Lis&amp;ts</source>
            <translation>&amp;Letzte Listen</translation>
        </message>
        <message>
            <source>&amp;Recent Templates</source>
            <translation>Letzte &amp;Vorlagen</translation>
        </message>
        <message>
            <source>&amp;Edit</source>
            <translation>&amp;Bearbeiten</translation>
        </message>
        <message>
            <source>&amp;View</source>
            <translation>&amp;Ansicht</translation>
        </message>
        <message>
            <source>&amp;Help</source>
            <translation>&amp;Hilfe</translation>
        </message>
        <message>
            <source>&amp;New Message</source>
            <translation>&amp;Neue Nachricht</translation>
        </message>
        <message>
            <source>Start a new, empty message</source>
            <translation>Eine neue, leere Nachricht beginnen</translation>
        </message>
        <message>
            <source>Ctrl+N</source>
            <translation>Ctrl+N</translation>
        </message>
        <message>
            <source>New from Tem&amp;plate…</source>
            <translation>Neu aus Vo&amp;rlage…</translation>
        </message>
        <message>
            <source>Start a new message from a template file: its subject, text, images, format, attachments and web page</source>
            <translation>Eine neue Nachricht aus einer Vorlagendatei beginnen: Betreff, Text, Bilder, Format, Anhänge und Webseite</translation>
        </message>
        <message>
            <source>Sa&amp;ve as Template…</source>
            <translation>Als Vorlage spei&amp;chern…</translation>
        </message>
        <message>
            <source>Keep this message in a file to start other messages from</source>
            <translation>Diese Nachricht in einer Datei aufbewahren, um weitere Nachrichten daraus zu beginnen</translation>
        </message>
        <message>
            <source>E&amp;xport Messages…</source>
            <translation>Nachrichten e&amp;xportieren…</translation>
        </message>
        <message>
            <source>Write the message each recipient would get into files (one .eml file each, or one mbox file) without sending anything</source>
            <translation>Die Nachricht, die jeder Empfänger bekäme, in Dateien schreiben (je eine .eml-Datei oder eine mbox-Datei), ohne etwas zu senden</translation>
        </message>
        <message>
            <source>&amp;Send</source>
            <translation>&amp;Senden</translation>
        </message>
        <message>
            <source>Ctrl+Return</source>
            <translation>Ctrl+Return</translation>
        </message>
        <message>
            <source>Sen&amp;d Later…</source>
            <translation>S&amp;päter senden…</translation>
        </message>
        <message>
            <source>Choose a date and time for this mailing to go; History lists it until then</source>
            <translation>Datum und Uhrzeit für diesen Versand wählen; bis dahin steht er im Verlauf</translation>
        </message>
        <message>
            <source>Ctrl+Shift+Return</source>
            <translation>Ctrl+Shift+Return</translation>
        </message>
        <message>
            <source>Ch&amp;eck the Server Settings</source>
            <translation>Server-&amp;Einstellungen prüfen</translation>
        </message>
        <message>
            <source>Send a short message to your own address to check the server, the sign-in and the sender; the message you are writing is not sent</source>
            <translation>Eine kurze Nachricht an Ihre eigene Adresse senden, um Server, Anmeldung und Absender zu prüfen; die Nachricht, die Sie schreiben, wird dabei nicht gesendet</translation>
        </message>
        <message>
            <source>Ctrl+Shift+T</source>
            <translation>Ctrl+Shift+T</translation>
        </message>
        <message>
            <source>Send This Message to &amp;Me</source>
            <translation>Diese Nachricht an &amp;mich senden</translation>
        </message>
        <message>
            <source>Send the message the recipient in the preview (or the first of the queue) would get to your own address, with "[Test]" before the subject</source>
            <translation>Die Nachricht, die der Empfänger in der Vorschau (oder der erste in der Warteschlange) erhielte, an Ihre eigene Adresse senden, mit „[Test]“ vor dem Betreff</translation>
        </message>
        <message>
            <source>Ctrl+Shift+M</source>
            <translation>Ctrl+Shift+M</translation>
        </message>
        <message>
            <source>Take &amp;Browser Page</source>
            <translation>Browserseite &amp;übernehmen</translation>
        </message>
        <message>
            <source>Fill the web page and the subject from the page a running browser shows</source>
            <translation>Webseite und Betreff aus der Seite füllen, die ein laufender Browser zeigt</translation>
        </message>
        <message>
            <source>Ctrl+Shift+B</source>
            <translation>Ctrl+Shift+B</translation>
        </message>
        <message>
            <source>Open Recipient &amp;List…</source>
            <translation>Empfängerliste ö&amp;ffnen…</translation>
        </message>
        <message>
            <source>Choose the vCards or the CSV or TSV list the recipients come from</source>
            <translation>Die vCards oder die CSV- oder TSV-Liste wählen, aus der die Empfänger kommen</translation>
        </message>
        <message>
            <source>Ctrl+O</source>
            <translation>Ctrl+O</translation>
        </message>
        <message>
            <source>&amp;Add Files…</source>
            <translation>Dateien &amp;anhängen…</translation>
        </message>
        <message>
            <source>Choose files to attach to every message</source>
            <translation>Dateien auswählen, die an jede Nachricht angehängt werden</translation>
        </message>
        <message>
            <source>Ctrl+Shift+O</source>
            <translation>Ctrl+Shift+O</translation>
        </message>
        <message>
            <source>&amp;Quit</source>
            <translation>&amp;Beenden</translation>
        </message>
        <message>
            <source>Ctrl+Q</source>
            <translation>Ctrl+Q</translation>
        </message>
        <message>
            <source>&amp;Undo</source>
            <translation>&amp;Rückgängig</translation>
        </message>
        <message>
            <source>Ctrl+Z</source>
            <translation>Ctrl+Z</translation>
        </message>
        <message>
            <source>&amp;Redo</source>
            <translation>&amp;Wiederholen</translation>
        </message>
        <message>
            <source>Ctrl+Shift+Z</source>
            <translation>Ctrl+Shift+Z</translation>
        </message>
        <message>
            <source>Cu&amp;t</source>
            <translation>&amp;Ausschneiden</translation>
        </message>
        <message>
            <source>Ctrl+X</source>
            <translation>Ctrl+X</translation>
        </message>
        <message>
            <source>&amp;Copy</source>
            <translation>&amp;Kopieren</translation>
        </message>
        <message>
            <source>Ctrl+C</source>
            <translation>Ctrl+C</translation>
        </message>
        <message>
            <source>&amp;Paste</source>
            <translation>&amp;Einfügen</translation>
        </message>
        <message>
            <source>Ctrl+V</source>
            <translation>Ctrl+V</translation>
        </message>
        <message>
            <source>Select &amp;All</source>
            <translation>A&amp;lles auswählen</translation>
        </message>
        <message>
            <source>Ctrl+A</source>
            <translation>Ctrl+A</translation>
        </message>
        <message>
            <source>&amp;Do-Not-Mail List…</source>
            <translation>&amp;Nicht-anschreiben-Liste…</translation>
        </message>
        <message>
            <source>Read Unsubscribe Re&amp;quests…</source>
            <translation>Ab&amp;meldeanfragen lesen…</translation>
        </message>
        <message>
            <source>Pr&amp;eferences…</source>
            <translation>Ein&amp;stellungen…</translation>
        </message>
        <message>
            <source>Ctrl+,</source>
            <translation>Ctrl+,</translation>
        </message>
        <message>
            <source>&amp;Contacts</source>
            <translation>&amp;Kontakte</translation>
        </message>
        <message>
            <source>Ctrl+Shift+C</source>
            <translation>Ctrl+Shift+C</translation>
        </message>
        <message>
            <source>&amp;Attachments</source>
            <translation>&amp;Anhänge</translation>
        </message>
        <message>
            <source>Ctrl+Shift+A</source>
            <translation>Ctrl+Shift+A</translation>
        </message>
        <message>
            <source>Sent &amp;Recipients</source>
            <translation>&amp;Gesendete Empfänger</translation>
        </message>
        <message>
            <source>Ctrl+Shift+R</source>
            <translation>Ctrl+Shift+R</translation>
        </message>
        <message>
            <source>&amp;Preview</source>
            <translation>&amp;Vorschau</translation>
        </message>
        <message>
            <source>The message as the recipient will get it</source>
            <translation>Die Nachricht so, wie der Empfänger sie erhält</translation>
        </message>
        <message>
            <source>Ctrl+Shift+P</source>
            <translation>Ctrl+Shift+P</translation>
        </message>
        <message>
            <source>&amp;Log</source>
            <translation>&amp;Protokoll</translation>
        </message>
        <message>
            <source>Show the log below the message, as it is written</source>
            <translation>Das Protokoll unter der Nachricht zeigen, während es geschrieben wird</translation>
        </message>
        <message>
            <source>Ctrl+Shift+L</source>
            <translation>Ctrl+Shift+L</translation>
        </message>
        <message>
            <source>Open Log &amp;File</source>
            <translation>Protokoll&amp;datei öffnen</translation>
        </message>
        <message>
            <source>Open the log file with the desktop's program for it</source>
            <translation>Die Protokolldatei mit dem Programm öffnen, das der Desktop dafür vorsieht</translation>
        </message>
        <message>
            <source>User &amp;Guide</source>
            <translation>&amp;Benutzerhandbuch</translation>
        </message>
        <message>
            <source>F1</source>
            <translation>F1</translation>
        </message>
        <message>
            <source>Vemko &amp;Website</source>
            <translation>Vemko-&amp;Website</translation>
        </message>
        <message>
            <source>Vemko in the &amp;Software Centre</source>
            <translation>Vemko in der &amp;Softwareverwaltung</translation>
        </message>
        <message>
            <source>&amp;About Vemko</source>
            <translation>&amp;Über Vemko</translation>
        </message>
        <message>
            <source>Drop the group and write to one person</source>
            <translation>Die Gruppe aufgeben und einer einzelnen Person schreiben</translation>
            <source>Insert &amp;Field</source>
            <translation>&amp;Feld einfügen</translation>
        </message>
        <message>
            <source>Insert &amp;Field</source>
            <translation>&amp;Feld einfügen</translation>
        </message>
        <message>
            <source>Log</source>
            <translation>Protokoll</translation>
        </message>
        <message>
            <source>Each person's own name</source>
            <translation>Der eigene Name jeder Person</translation>
        </message>
        <message>
            <source>Show the attached files</source>
            <translation>Die angehängten Dateien zeigen</translation>
        </message>
        <message>
            <source>Attached files</source>
            <translation>Angehängte Dateien</translation>
        </message>
    </context>
    <context>
        <name>MessageBrowser</name>
        <message>
            <source>1 image from %1 is not shown.</source>
            <translation>1 Bild von %1 wird nicht angezeigt.</translation>
        </message>
        <message>
            <source>%1 images from %2 are not shown.</source>
            <translation>%1 Bilder von %2 werden nicht angezeigt.</translation>
        </message>
        <message>
            <source>%1 more from %2 other places.</source>
            <translation>%1 weitere von %2 anderen Orten.</translation>
        </message>
        <message>
            <source>1 image without a web address is not shown.</source>
            <translation>1 Bild ohne Webadresse wird nicht angezeigt.</translation>
        </message>
        <message>
            <source>%1 images without a web address are not shown.</source>
            <translation>%1 Bilder ohne Webadresse werden nicht angezeigt.</translation>
        </message>
    </context>
    <context>
        <name>MessageTemplate</name>
        <message>
            <source>It is not a Vemko template, or it is damaged.</source>
            <translation>Sie ist keine Vemko-Vorlage oder ist beschädigt.</translation>
        </message>
        <message>
            <source>It was written by a newer version of Vemko (template version %1; this version reads up to %2).</source>
            <translation>Sie wurde von einer neueren Vemko-Version geschrieben (Vorlagenversion %1; diese Version liest bis %2).</translation>
        </message>
        <message>
            <source>An image in it is damaged.</source>
            <translation>Ein Bild darin ist beschädigt.</translation>
        </message>
    </context>
    <context>
        <name>OnlineAccountsTokenSource</name>
        <message>
            <source>The desktop has no online account for %1. Add it in Settings ▸ Online Accounts, then try again.</source>
            <translation>Die Arbeitsumgebung hat kein Online-Konto für %1. Fügen Sie es unter Einstellungen ▸ Online-Konten hinzu und versuchen Sie es dann erneut.</translation>
        </message>
        <message>
            <source>The desktop's online accounts (GNOME Online Accounts) are not running here; choose another way to sign in.</source>
            <translation>Die Online-Konten der Arbeitsumgebung (GNOME Online Accounts) laufen hier nicht; wählen Sie eine andere Art der Anmeldung.</translation>
        </message>
        <message>
            <source>The desktop's online accounts did not answer: %1</source>
            <translation>Die Online-Konten der Arbeitsumgebung haben nicht geantwortet: %1</translation>
        </message>
        <message>
            <source>The desktop's online account for %1 has mail turned off. Turn it on in Settings ▸ Online Accounts, then try again.</source>
            <translation>Beim Online-Konto der Arbeitsumgebung für %1 ist E-Mail ausgeschaltet. Schalten Sie sie unter Einstellungen ▸ Online-Konten ein und versuchen Sie es dann erneut.</translation>
        </message>
        <message>
            <source>The desktop's online account for %1 gave no access token: %2</source>
            <translation>Das Online-Konto der Arbeitsumgebung für %1 hat kein Zugriffstoken geliefert: %2</translation>
        </message>
    </context>
    <context>
        <name>PageLoader</name>
        <message>
            <source>it redirects to %1, inside a private or local network, which a page from a public address may not lead to</source>
            <translation>sie leitet nach %1 weiter, in ein privates oder lokales Netz, wohin eine Seite von einer öffentlichen Adresse nicht führen darf</translation>
        </message>
        <message>
            <source>%1 cannot be found</source>
            <translation>%1 ist nicht zu finden</translation>
        </message>
        <message numerus="yes">
            <source>no answer within %n s</source>
            <translation>
                <numerusform>keine Antwort innerhalb von %n s</numerusform>
                <numerusform>keine Antwort innerhalb von %n s</numerusform>
            </translation>
        </message>
        <message>
            <source>%1 is not a valid web address</source>
            <translation>%1 ist keine gültige Webadresse</translation>
        </message>
        <message>
            <source>the page is %1, more than the limit of %2</source>
            <translation>die Seite ist %1 groß, mehr als die Grenze von %2</translation>
        </message>
        <message>
            <source>the page is larger than the limit of %1</source>
            <translation>die Seite ist größer als die Grenze von %1</translation>
        </message>
        <message>
            <source>the server answered %1 %2</source>
            <translation>der Server antwortete %1 %2</translation>
        </message>
        <message numerus="yes">
            <source>it redirects more than %n times</source>
            <translation>
                <numerusform>sie leitet mehr als %n-mal weiter</numerusform>
                <numerusform>sie leitet mehr als %n-mal weiter</numerusform>
            </translation>
        </message>
        <message>
            <source>the page is neither UTF-8 nor Mac OS Roman text</source>
            <translation>die Seite ist weder UTF-8- noch Mac-OS-Roman-Text</translation>
        </message>
        <message>
            <source>the relinked page is not valid UTF-8</source>
            <translation>die neu verknüpfte Seite ist kein gültiges UTF-8</translation>
        </message>
        <message>
            <source>it redirects to %1, which is not a web address</source>
            <translation>sie leitet nach %1 weiter, das keine Webadresse ist</translation>
        </message>
        <message>
            <source>it redirects from https to http (%1)</source>
            <translation>sie leitet von https auf http weiter (%1)</translation>
        </message>
    </context>
    <context>
        <name>PreferencesWindow</name>
        <message>
            <source>Preferences</source>
            <translation>Einstellungen</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Nachricht</translation>
        </message>
        <message>
            <source>Sender</source>
            <translation>Absender</translation>
        </message>
        <message>
            <source>&amp;Email Address:</source>
            <translation>&amp;E-Mail-Adresse:</translation>
        </message>
        <message>
            <source>Sender email address</source>
            <translation>E-Mail-Adresse des Absenders</translation>
        </message>
        <message>
            <source>you@example.org</source>
            <translation>sie@example.org</translation>
        </message>
        <message>
            <source>&amp;Name:</source>
            <translation>&amp;Name:</translation>
        </message>
        <message>
            <source>Sender name</source>
            <translation>Name des Absenders</translation>
        </message>
        <message>
            <source>Reply-To:</source>
            <translation>Antwort an:</translation>
        </message>
        <message>
            <source>The address replies go to</source>
            <translation>Die Adresse, an die Antworten gehen</translation>
        </message>
        <message>
            <source>Where replies go when it is not the sender's address; a list's Reply-To column overrides it for its people</source>
            <translation>Wohin Antworten gehen, wenn nicht an die Absenderadresse; die Spalte „Antwort an“ einer Liste geht für ihre Personen vor</translation>
        </message>
        <message>
            <source>the sender's address</source>
            <translation>die Absenderadresse</translation>
        </message>
        <message>
            <source>Default Recipient</source>
            <translation>Standardempfänger</translation>
        </message>
        <message>
            <source>Email A&amp;ddress:</source>
            <translation>E-Mail-Adre&amp;sse:</translation>
        </message>
        <message>
            <source>Default recipient address</source>
            <translation>Adresse des Standardempfängers</translation>
        </message>
        <message>
            <source>Na&amp;me:</source>
            <translation>Na&amp;me:</translation>
        </message>
        <message>
            <source>Default recipient name</source>
            <translation>Name des Standardempfängers</translation>
        </message>
        <message>
            <source>&amp;Format:</source>
            <translation>&amp;Format:</translation>
        </message>
        <message>
            <source>Message format</source>
            <translation>Nachrichtenformat</translation>
        </message>
        <message>
            <source>HTML</source>
            <translation>HTML</translation>
        </message>
        <message>
            <source>Plain text</source>
            <translation>Nur Text</translation>
        </message>
        <message>
            <source>&amp;Character Set:</source>
            <translation>&amp;Zeichensatz:</translation>
        </message>
        <message>
            <source>Character set</source>
            <translation>Zeichensatz</translation>
        </message>
        <message>
            <source>UTF-8</source>
            <translation>UTF-8</translation>
        </message>
        <message>
            <source>US-ASCII</source>
            <translation>US-ASCII</translation>
        </message>
        <message>
            <source>ISO-8859-1 (Latin-1)</source>
            <translation>ISO-8859-1 (Latin-1)</translation>
        </message>
        <message>
            <source>Shift-JIS</source>
            <translation>Shift-JIS</translation>
        </message>
        <message>
            <source>After &amp;a Run:</source>
            <translation>Nach dem &amp;Versand:</translation>
        </message>
        <message>
            <source>What to do after a run</source>
            <translation>Was nach einem Versand geschehen soll</translation>
        </message>
        <message>
            <source>Do nothing</source>
            <translation>Nichts tun</translation>
        </message>
        <message>
            <source>Quit Vemko</source>
            <translation>Vemko beenden</translation>
        </message>
        <message>
            <source>Clear the message</source>
            <translation>Die Nachricht leeren</translation>
        </message>
        <message>
            <source>Personalise the sub&amp;ject</source>
            <translation>Betreff personal&amp;isieren</translation>
        </message>
        <message>
            <source>The tags are replaced in the subject too; off, the subject goes out as typed</source>
            <translation>Die Platzhalter werden auch im Betreff ersetzt; ausgeschaltet geht der Betreff so hinaus, wie er eingegeben wurde</translation>
        </message>
        <message>
            <source>Also send a plain-te&amp;xt version</source>
            <translation>Auch eine Nur-Te&amp;xt-Fassung senden</translation>
        </message>
        <message>
            <source>HTML messages carry a plain-text rendering of the same text for mail readers that show no HTML</source>
            <translation>HTML-Nachrichten enthalten denselben Text zusätzlich als reinen Text, für E-Mail-Programme, die kein HTML anzeigen</translation>
        </message>
        <message>
            <source>Whole Gr&amp;oup: picking a group queues all its members</source>
            <translation>Ganze Gr&amp;uppe: Die Wahl einer Gruppe reiht alle ihre Mitglieder ein</translation>
        </message>
        <message>
            <source>Web Page Si&amp;ze Limit:</source>
            <translation>Größen&amp;grenze der Webseite:</translation>
        </message>
        <message>
            <source>The largest web page a run fetches, in megabytes</source>
            <translation>Die größte Webseite, die ein Versand lädt, in Megabyte</translation>
        </message>
        <message>
            <source>A web page sent as an extra part that is larger stops the run before anyone is mailed</source>
            <translation>Eine größere Webseite, die als zusätzlicher Teil mitgeht, hält den Versand an, bevor jemand angeschrieben wird</translation>
        </message>
        <message>
            <source> MB</source>
            <translation> MB</translation>
        </message>
        <message>
            <source>Add an unsubscribe link</source>
            <translation>Abmeldelink hinzufügen</translation>
        </message>
        <message>
            <source>Every message gets a List-Unsubscribe header with a token for its person, and {unsubscribe} in the message becomes the link</source>
            <translation>Jede Nachricht erhält einen List-Unsubscribe-Header mit einem Kennzeichen für ihre Person, und {unsubscribe} in der Nachricht wird zum Link</translation>
        </message>
        <message>
            <source>The web address of one-click unsubscribing</source>
            <translation>Die Webadresse für die Abmeldung mit einem Klick</translation>
        </message>
        <message>
            <source>Optional: an https address holding {token}, offered before the mail address, with one-click unsubscribing</source>
            <translation>Optional: eine https-Adresse mit {token}, vor der Mail-Adresse angeboten, mit Abmeldung per Klick</translation>
        </message>
        <message>
            <source>https://example.org/unsubscribe?t={token}</source>
            <translation>https://example.org/abmelden?t={token}</translation>
        </message>
        <message>
            <source>Server</source>
            <translation>Server</translation>
        </message>
        <message>
            <source>Send Through:</source>
            <translation>Senden über:</translation>
        </message>
        <message>
            <source>How messages leave this computer</source>
            <translation>Wie Nachrichten diesen Computer verlassen</translation>
        </message>
        <message>
            <source>The system's mail program (Postfix, Exim or msmtp) queues each message and retries and paces it as a mail server does</source>
            <translation>Das Mailprogramm des Systems (Postfix, Exim oder msmtp) reiht jede Nachricht in seine Warteschlange ein und wiederholt und drosselt sie wie ein Mailserver</translation>
        </message>
        <message>
            <source>The system's sendmail-compatible program</source>
            <translation>Das sendmail-kompatible Programm des Systems</translation>
        </message>
        <message>
            <source>/usr/sbin/sendmail</source>
            <translation>/usr/sbin/sendmail</translation>
        </message>
        <message>
            <source>Outgoing SMTP Server</source>
            <translation>SMTP-Server für ausgehende Post</translation>
        </message>
        <message>
            <source>Add&amp;ress:</source>
            <translation>Ad&amp;resse:</translation>
        </message>
        <message>
            <source>SMTP server address</source>
            <translation>Adresse des SMTP-Servers</translation>
        </message>
        <message>
            <source>smtp.example.org</source>
            <translation>smtp.example.org</translation>
        </message>
        <message>
            <source>&amp;Port:</source>
            <translation>&amp;Port:</translation>
        </message>
        <message>
            <source>SMTP server port</source>
            <translation>Port des SMTP-Servers</translation>
        </message>
        <message>
            <source>Not set</source>
            <translation>Nicht festgelegt</translation>
        </message>
        <message>
            <source>&amp;Use SSL/TLS (STARTTLS, or TLS from the start on port 465)</source>
            <translation>SSL/TLS verwen&amp;den (STARTTLS, oder TLS von Anfang an auf Port 465)</translation>
        </message>
        <message>
            <source>Au&amp;thentication:</source>
            <translation>An&amp;meldung:</translation>
        </message>
        <message>
            <source>Authentication</source>
            <translation>Anmeldung</translation>
        </message>
        <message>
            <source>None</source>
            <translation>Keine</translation>
        </message>
        <message>
            <source>PLAIN</source>
            <translation>PLAIN</translation>
        </message>
        <message>
            <source>LOGIN</source>
            <translation>LOGIN</translation>
        </message>
        <message>
            <source>CRAM-MD5</source>
            <translation>CRAM-MD5</translation>
        </message>
        <message>
            <source>XOAUTH2</source>
            <translation>XOAUTH2</translation>
        </message>
        <message>
            <source>OAUTHBEARER</source>
            <translation>OAUTHBEARER</translation>
        </message>
        <message>
            <source>U&amp;sername:</source>
            <translation>Be&amp;nutzername:</translation>
        </message>
        <message>
            <source>SMTP user name</source>
            <translation>SMTP-Benutzername</translation>
        </message>
        <message>
            <source>Pass&amp;word:</source>
            <translation>Pass&amp;wort:</translation>
        </message>
        <message>
            <source>SMTP password</source>
            <translation>SMTP-Passwort</translation>
        </message>
        <message>
            <source>Token Source:</source>
            <translation>Token-Quelle:</translation>
        </message>
        <message>
            <source>Where OAuth2 access tokens come from</source>
            <translation>Woher OAuth2-Zugriffstokens kommen</translation>
        </message>
        <message>
            <source>With a token source, Vemko signs in with OAUTHBEARER or XOAUTH2 when the server offers them</source>
            <translation>Mit einer Token-Quelle meldet sich Vemko mit OAUTHBEARER oder XOAUTH2 an, wenn der Server sie anbietet</translation>
        </message>
        <message>
            <source>Token Command:</source>
            <translation>Token-Befehl:</translation>
        </message>
        <message>
            <source>Command that prints an access token</source>
            <translation>Befehl, der ein Zugriffstoken ausgibt</translation>
        </message>
        <message>
            <source>A program and its arguments; its first line of output is the token</source>
            <translation>Ein Programm mit seinen Argumenten; die erste Zeile seiner Ausgabe ist das Token</translation>
        </message>
        <message>
            <source>OAuth2 Client ID:</source>
            <translation>OAuth2-Client-ID:</translation>
        </message>
        <message>
            <source>OAuth2 client ID</source>
            <translation>OAuth2-Client-ID</translation>
        </message>
        <message>
            <source>OAuth2 Client Secret:</source>
            <translation>OAuth2-Client-Geheimnis:</translation>
        </message>
        <message>
            <source>OAuth2 client secret</source>
            <translation>OAuth2-Client-Geheimnis</translation>
        </message>
        <message>
            <source>Extra CA F&amp;ile:</source>
            <translation>Zusätzliche CA-Da&amp;tei:</translation>
        </message>
        <message>
            <source>Extra certificate authorities file</source>
            <translation>Datei mit zusätzlichen Zertifizierungsstellen</translation>
        </message>
        <message>
            <source>PEM file trusted besides the system's authorities</source>
            <translation>PEM-Datei, der neben den Zertifizierungsstellen des Systems vertraut wird</translation>
        </message>
        <message>
            <source>Browse…</source>
            <translation>Durchsuchen…</translation>
        </message>
        <message>
            <source>Incoming Mail</source>
            <translation>Posteingang</translation>
        </message>
        <message>
            <source>Incoming Mail (IMAP)</source>
            <translation>Posteingangsserver (IMAP)</translation>
        </message>
        <message>
            <source>Used for the copies in the Sent folder and to read bounces. Vemko logs in with the SMTP account's password and changes nothing in the mailbox unless asked.</source>
            <translation>Für die Kopien im Ordner „Gesendet“ und zum Lesen von Unzustellbarkeitsberichten. Vemko meldet sich mit dem Passwort des SMTP-Kontos an und ändert im Postfach nichts, solange Sie es nicht verlangen.</translation>
        </message>
        <message>
            <source>Addr&amp;ess:</source>
            <translation>Ad&amp;resse:</translation>
        </message>
        <message>
            <source>IMAP server address</source>
            <translation>Adresse des IMAP-Servers</translation>
        </message>
        <message>
            <source>imap.example.org; empty for none</source>
            <translation>imap.example.org; leer für keinen</translation>
        </message>
        <message>
            <source>P&amp;ort:</source>
            <translation>P&amp;ort:</translation>
        </message>
        <message>
            <source>IMAP server port</source>
            <translation>Port des IMAP-Servers</translation>
        </message>
        <message>
            <source>Use &amp;TLS from the start (port 993); off, STARTTLS</source>
            <translation>&amp;TLS von Anfang an (Port 993); sonst STARTTLS</translation>
        </message>
        <message>
            <source>User &amp;Name:</source>
            <translation>&amp;Benutzername:</translation>
        </message>
        <message>
            <source>IMAP user name</source>
            <translation>IMAP-Benutzername</translation>
        </message>
        <message>
            <source>The SMTP user name when empty</source>
            <translation>Leer: der SMTP-Benutzername</translation>
        </message>
        <message>
            <source>Te&amp;st</source>
            <translation>Te&amp;sten</translation>
        </message>
        <message>
            <source>Log in and list the folders</source>
            <translation>Anmelden und die Ordner auflisten</translation>
        </message>
        <message>
            <source>Sending</source>
            <translation>Versand</translation>
        </message>
        <message>
            <source>Mailing Runs</source>
            <translation>Versandläufe</translation>
        </message>
        <message>
            <source>&amp;Go on after a refused recipient</source>
            <translation>Nach einem abgelehnten Empfänger &amp;weitermachen</translation>
        </message>
        <message>
            <source>A recipient the server refuses for good is listed with its reply, and the run goes on with the next one</source>
            <translation>Ein Empfänger, den der Server endgültig ablehnt, wird mit der Antwort des Servers aufgeführt, und der Versand geht mit dem nächsten weiter</translation>
        </message>
        <message>
            <source>Retr&amp;y After:</source>
            <translation>Er&amp;neut versuchen nach:</translation>
        </message>
        <message>
            <source>Waits before each new try of a deferred message</source>
            <translation>Wartezeiten vor jedem neuen Versuch einer zurückgestellten Nachricht</translation>
        </message>
        <message>
            <source>When the server is busy (a 4xx reply), the message is tried again after each of these waits: seconds, or minutes and hours with m or h, as in 60, 5m, 1h</source>
            <translation>Ist der Server ausgelastet (eine 4xx-Antwort), wird die Nachricht nach jeder dieser Wartezeiten erneut versucht: Sekunden, oder Minuten und Stunden mit m oder h, etwa 60, 5m, 1h</translation>
        </message>
        <message>
            <source>Wait &amp;Between Messages:</source>
            <translation>Wartezeit &amp;zwischen Nachrichten:</translation>
        </message>
        <message>
            <source>Seconds to wait between messages</source>
            <translation>Sekunden, die zwischen Nachrichten gewartet wird</translation>
        </message>
        <message>
            <source> s</source>
            <translation> s</translation>
        </message>
        <message>
            <source>No wait</source>
            <translation>Keine Wartezeit</translation>
        </message>
        <message>
            <source>At Most per &amp;Hour:</source>
            <translation>Höchstens pro &amp;Stunde:</translation>
        </message>
        <message>
            <source>As&amp;k before sending to more than one person</source>
            <translation>Vor dem Senden an mehr als eine Person &amp;fragen</translation>
        </message>
        <message>
            <source>Send names the message and counts the people before a run over a group starts</source>
            <translation>Vor dem Versand an eine Gruppe nennt „Senden“ die Nachricht und zählt die Personen</translation>
        </message>
        <message>
            <source>At most this many messages in any hour</source>
            <translation>Höchstens so viele Nachrichten in jeder Stunde</translation>
        </message>
        <message>
            <source> messages</source>
            <translation> Nachrichten</translation>
        </message>
        <message>
            <source>No limit</source>
            <translation>Keine Grenze</translation>
        </message>
        <message>
            <source>At Most per Day:</source>
            <translation>Höchstens pro Tag:</translation>
        </message>
        <message>
            <source>At most this many messages in any 24 hours</source>
            <translation>Höchstens so viele Nachrichten in 24 Stunden</translation>
        </message>
        <message>
            <source>Counted over every run in the last 24 hours, also across restarts</source>
            <translation>Gezählt über alle Versände der letzten 24 Stunden, auch über Neustarts hinweg</translation>
        </message>
        <message>
            <source>Sending Hours:</source>
            <translation>Versandzeiten:</translation>
        </message>
        <message>
            <source>Days and hours in which runs send</source>
            <translation>Tage und Stunden, in denen Versände senden</translation>
        </message>
        <message>
            <source>Days and hours, as in Mon-Fri 09:00-17:00; several separated by commas. Empty: any time</source>
            <translation>Tage und Stunden, etwa Mon-Fri 09:00-17:00; mehrere durch Kommas getrennt. Leer: jederzeit</translation>
        </message>
        <message>
            <source>Any time; for example Mon-Fri 09:00-17:00</source>
            <translation>Jederzeit; zum Beispiel Mon-Fri 09:00-17:00</translation>
        </message>
        <message>
            <source>Send severa&amp;l messages per connection</source>
            <translation>Mehrere Nachrichten pro Ver&amp;bindung senden</translation>
        </message>
        <message>
            <source>A run keeps the connection to the server open for up to 100 messages or 5 minutes, instead of opening one for each message</source>
            <translation>Ein Versandlauf hält die Verbindung zum Server für bis zu 100 Nachrichten oder 5 Minuten offen, statt für jede Nachricht eine neue zu öffnen</translation>
        </message>
        <message>
            <source>Keep a &amp;copy in the Sent folder</source>
            <translation>&amp;Kopie im Ordner „Gesendet“ ablegen</translation>
        </message>
        <message>
            <source>Each accepted message is stored, as it was sent, in the Sent folder of the incoming mail account</source>
            <translation>Jede angenommene Nachricht wird so, wie sie gesendet wurde, im Ordner „Gesendet“ des Posteingangskontos abgelegt</translation>
        </message>
        <message>
            <source>Check for bo&amp;unces after a run</source>
            <translation>Nach einem Lauf auf &amp;Unzustellbares prüfen</translation>
        </message>
        <message>
            <source>A few minutes after a run ends, the inbox is read for reports of messages that did not arrive</source>
            <translation>Einige Minuten nach dem Ende eines Laufs wird der Posteingang nach Berichten über nicht angekommene Nachrichten durchsucht</translation>
        </message>
        <message>
            <source>Put hard bounces on the do-not-&amp;mail list</source>
            <translation>Endgültig abgewiesene auf die Nicht-anschreiben-&amp;Liste setzen</translation>
        </message>
        <message>
            <source>Each address a bounce check finds bounced for good is added to the do-not-mail list without asking</source>
            <translation>Jede Adresse, die eine Prüfung als endgültig abgewiesen findet, kommt ohne Rückfrage auf die Nicht-anschreiben-Liste</translation>
        </message>
        <message>
            <source>Address Book</source>
            <translation>Adressbuch</translation>
        </message>
        <message>
            <source>&amp;vCards or List:</source>
            <translation>&amp;vCards oder Liste:</translation>
        </message>
        <message>
            <source>Address book: a vCard folder or file, or a CSV or TSV list</source>
            <translation>Adressbuch: ein vCard-Ordner oder eine vCard-Datei, oder eine CSV- oder TSV-Liste</translation>
        </message>
        <message>
            <source>~/.local/share/contacts</source>
            <translation>~/.local/share/contacts</translation>
        </message>
        <message>
            <source>No IMAP server is set.</source>
            <translation>Kein IMAP-Server eingetragen.</translation>
        </message>
        <message>
            <source>Logging in…</source>
            <translation>Anmeldung …</translation>
        </message>
        <message>
            <source>%1 when empty; none for no new tries</source>
            <translation>%1, wenn leer; none für keine neuen Versuche</translation>
        </message>
        <message>
            <source>None: sign in with the password</source>
            <translation>Keine: mit dem Passwort anmelden</translation>
        </message>
        <message>
            <source>The desktop's online accounts</source>
            <translation>Die Online-Konten des Desktops</translation>
        </message>
        <message>
            <source>A command that prints a token</source>
            <translation>Ein Befehl, der ein Token ausgibt</translation>
        </message>
        <message>
            <source>Sign in through the browser</source>
            <translation>Anmeldung über den Browser</translation>
        </message>
        <message>
            <source>Vemko's own connection to the SMTP server</source>
            <translation>Vemkos eigene Verbindung zum SMTP-Server</translation>
        </message>
        <message>
            <source>The system's mail program</source>
            <translation>Das Mailprogramm des Systems</translation>
        </message>
        <message>
            <source>Extra Certificate Authorities</source>
            <translation>Zusätzliche Zertifizierungsstellen</translation>
        </message>
        <message>
            <source>PEM certificates (*.pem *.crt);;All files (*)</source>
            <translation>PEM-Zertifikate (*.pem *.crt);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Choose a &amp;File…</source>
            <translation>&amp;Datei wählen…</translation>
        </message>
        <message>
            <source>Address Book or Recipient List</source>
            <translation>Adressbuch oder Empfängerliste</translation>
        </message>
        <message>
            <source>Contacts and lists (*.vcf *.vcard *.csv *.tsv);;vCards (*.vcf *.vcard);;Recipient lists (*.csv *.tsv);;All files (*)</source>
            <translation>Kontakte und Listen (*.vcf *.vcard *.csv *.tsv);;vCards (*.vcf *.vcard);;Empfängerlisten (*.csv *.tsv);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Choose a F&amp;older…</source>
            <translation>&amp;Ordner wählen…</translation>
        </message>
        <message>
            <source>Address Book Folder</source>
            <translation>Adressbuchordner</translation>
        </message>
        <message numerus="yes">
            <source>%n people in %1</source>
            <translation>
                <numerusform>%n Person in %1</numerusform>
                <numerusform>%n Personen in %1</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n groups</source>
            <translation>
                <numerusform>%n Gruppe</numerusform>
                <numerusform>%n Gruppen</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n entries could not be read; the first: %1</source>
            <translation>
                <numerusform>%n Eintrag war nicht lesbar: %1</numerusform>
                <numerusform>%n Einträge waren nicht lesbar; der erste: %1</numerusform>
            </translation>
        </message>
        <message>
            <source>Reading…</source>
            <translation>Wird gelesen…</translation>
        </message>
        <message>
            <source>Without SSL/TLS the password and every message travel unencrypted to %1.</source>
            <translation>Ohne SSL/TLS gehen das Passwort und jede Nachricht unverschlüsselt an %1.</translation>
        </message>
        <message>
            <source>The password is kept in the desktop's credential store.</source>
            <translation>Das Passwort wird im Passwortspeicher der Arbeitsumgebung aufbewahrt.</translation>
        </message>
        <message>
            <source>No credential store (Secret Service or KWallet) can be reached, so the password was not saved. Vemko never writes it anywhere in the clear; start your desktop's keyring and enter it again.</source>
            <translation>Kein Passwortspeicher (Secret Service oder KWallet) ist erreichbar, daher wurde das Passwort nicht gespeichert. Vemko schreibt es niemals unverschlüsselt irgendwohin; starten Sie den Schlüsselbund Ihrer Arbeitsumgebung und geben Sie es erneut ein.</translation>
        </message>
    </context>
    <context>
        <name>PreviewWindow</name>
        <message>
            <source>Preview</source>
            <translation>Vorschau</translation>
        </message>
        <message>
            <source>&amp;Previous</source>
            <translation>&amp;Zurück</translation>
        </message>
        <message>
            <source>The message of the previous recipient in the queue</source>
            <translation>Die Nachricht des vorigen Empfängers in der Warteschlange</translation>
        </message>
        <message>
            <source>&amp;Next</source>
            <translation>&amp;Weiter</translation>
        </message>
        <message>
            <source>The message of the next recipient in the queue</source>
            <translation>Die Nachricht des nächsten Empfängers in der Warteschlange</translation>
        </message>
        <message>
            <source>Send This Message to &amp;Me</source>
            <translation>Diese Nachricht an &amp;mich senden</translation>
        </message>
        <message>
            <source>Send this recipient's message to your own address, with "[Test]" before the subject</source>
            <translation>Die Nachricht dieses Empfängers an Ihre eigene Adresse senden, mit „[Test]“ vor dem Betreff</translation>
        </message>
        <message>
            <source>Recipients</source>
            <translation>Empfänger</translation>
        </message>
        <message>
            <source>Tick up to %1 recipients to send each of their messages to yourself as a test</source>
            <translation>Kreuzen Sie bis zu %1 Empfänger an, um sich jede ihrer Nachrichten als Test zu senden</translation>
            <source>Tags written wrong</source>
            <translation>Falsch geschriebene Platzhalter</translation>
        </message>
        <message>
            <source>Tags written wrong</source>
            <translation>Falsch geschriebene Tags</translation>
        </message>
        <message>
            <source>From</source>
            <translation>Von</translation>
        </message>
        <message>
            <source>To</source>
            <translation>An</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Betreff</translation>
        </message>
        <message>
            <source>From:</source>
            <translation>Von:</translation>
        </message>
        <message>
            <source>To:</source>
            <translation>An:</translation>
        </message>
        <message>
            <source>Subject:</source>
            <translation>Betreff:</translation>
        </message>
        <message>
            <source>Message as the recipient sees it</source>
            <translation>Die Nachricht so, wie der Empfänger sie sieht</translation>
        </message>
        <message>
            <source>Plain-text version</source>
            <translation>Nur-Text-Fassung</translation>
        </message>
        <message>
            <source>Web page part</source>
            <translation>Webseiten-Teil</translation>
        </message>
        <message>
            <source>Attachments</source>
            <translation>Anhänge</translation>
        </message>
        <message>
            <source>At most %1 messages can be sent as tests at once.</source>
            <translation>Höchstens %1 Nachrichten können auf einmal als Test gesendet werden.</translation>
        </message>
        <message>
            <source>%1 of %2 ticked for a test</source>
            <translation>%1 von %2 für einen Test angekreuzt</translation>
        </message>
        <message>
            <source>Send the Ticked Messages to &amp;Me</source>
            <translation>Die angekreuzten Nachrichten an &amp;mich senden</translation>
        </message>
        <message>
            <source>Recipient %1 of %2</source>
            <translation>Empfänger %1 von %2</translation>
        </message>
        <message>
            <source>Nobody to preview: everyone in the queue has been mailed already.</source>
            <translation>Keine Vorschau möglich: Alle in der Warteschlange haben die Nachricht schon erhalten.</translation>
        </message>
        <message>
            <source>%1 (%2)</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>Message</source>
            <translation>Nachricht</translation>
        </message>
        <message>
            <source>Plain-Text Version</source>
            <translation>Nur-Text-Fassung</translation>
        </message>
        <message>
            <source>Web Page</source>
            <translation>Webseite</translation>
        </message>
        <message>
            <source>The web page is fetched when the run starts and sent as an extra part: &lt;a href="%1"&gt;%2&lt;/a&gt;</source>
            <translation>Die Webseite wird zu Beginn des Versands abgerufen und als zusätzlicher Teil gesendet: &lt;a href="%1"&gt;%2&lt;/a&gt;</translation>
        </message>
        <message>
            <source>Message size: %1</source>
            <translation>Nachrichtengröße: %1</translation>
        </message>
    </context>
    <context>
        <name>QObject</name>
        <message>
            <source>Font</source>
            <translation>Schriftart</translation>
        </message>
        <message>
            <source>Font size</source>
            <translation>Schriftgröße</translation>
        </message>
        <message>
            <source>Bold</source>
            <translation>Fett</translation>
        </message>
        <message>
            <source>Italic</source>
            <translation>Kursiv</translation>
        </message>
        <message>
            <source>Underline</source>
            <translation>Unterstrichen</translation>
        </message>
        <message>
            <source>Text Colour…</source>
            <translation>Textfarbe…</translation>
        </message>
        <message>
            <source>Text Colour</source>
            <translation>Textfarbe</translation>
        </message>
        <message>
            <source>Align Left</source>
            <translation>Linksbündig</translation>
        </message>
        <message>
            <source>Centre</source>
            <translation>Zentriert</translation>
        </message>
        <message>
            <source>Align Right</source>
            <translation>Rechtsbündig</translation>
        </message>
        <message>
            <source>Justify</source>
            <translation>Blocksatz</translation>
        </message>
        <message>
            <source>Bulleted List</source>
            <translation>Aufzählung</translation>
        </message>
        <message>
            <source>Numbered List</source>
            <translation>Nummerierte Liste</translation>
        </message>
        <message>
            <source>Link…</source>
            <translation>Link…</translation>
        </message>
        <message>
            <source>Insert Link</source>
            <translation>Link einfügen</translation>
        </message>
        <message>
            <source>Edit Link</source>
            <translation>Link bearbeiten</translation>
        </message>
        <message>
            <source>Leave the address empty to remove the link</source>
            <translation>Lassen Sie die Adresse leer, um den Link zu entfernen</translation>
        </message>
        <message>
            <source>&amp;Text:</source>
            <translation>&amp;Text:</translation>
        </message>
        <message>
            <source>&amp;Address:</source>
            <translation>&amp;Adresse:</translation>
        </message>
        <message>
            <source>%v of %m</source>
            <translation>%v von %m</translation>
        </message>
    </context>
    <context>
        <name>RecipientFilter</name>
        <message>
            <source>%1 is %2</source>
            <translation>%1 ist %2</translation>
        </message>
        <message>
            <source>%1 is not %2</source>
            <translation>%1 ist nicht %2</translation>
        </message>
        <message>
            <source>%1 contains %2</source>
            <translation>%1 enthält %2</translation>
        </message>
        <message>
            <source>%1 starts with %2</source>
            <translation>%1 beginnt mit %2</translation>
        </message>
        <message>
            <source>%1 ends with %2</source>
            <translation>%1 endet auf %2</translation>
        </message>
        <message>
            <source>empty</source>
            <translation>leer</translation>
        </message>
    </context>
    <context>
        <name>RecipientFilterBar</name>
        <message>
            <source>Only &amp;rows where:</source>
            <translation>Nur &amp;Zeilen, in denen:</translation>
        </message>
        <message>
            <source>Filter column</source>
            <translation>Filterspalte</translation>
        </message>
        <message>
            <source>Filter comparison</source>
            <translation>Filtervergleich</translation>
        </message>
        <message>
            <source>is</source>
            <translation>ist</translation>
        </message>
        <message>
            <source>is not</source>
            <translation>ist nicht</translation>
        </message>
        <message>
            <source>contains</source>
            <translation>enthält</translation>
        </message>
        <message>
            <source>starts with</source>
            <translation>beginnt mit</translation>
        </message>
        <message>
            <source>ends with</source>
            <translation>endet auf</translation>
        </message>
        <message>
            <source>Filter value</source>
            <translation>Filterwert</translation>
        </message>
        <message>
            <source>value, letter case ignored</source>
            <translation>Wert, Groß- und Kleinschreibung egal</translation>
        </message>
        <message>
            <source>(every row)</source>
            <translation>(jede Zeile)</translation>
        </message>
    </context>
    <context>
        <name>RecipientsWindow</name>
        <message>
            <source>Sent Recipients</source>
            <translation>Gesendete Empfänger</translation>
        </message>
        <message>
            <source>Addresses mailed since the list was last reset. Members listed here are skipped when their group is queued again.</source>
            <translation>Adressen, an die seit dem letzten Zurücksetzen der Liste gesendet wurde. Hier aufgeführte Mitglieder werden übersprungen, wenn ihre Gruppe erneut eingereiht wird.</translation>
        </message>
        <message>
            <source>Sent recipients</source>
            <translation>Gesendete Empfänger</translation>
        </message>
        <message>
            <source>Check for &amp;Bounces</source>
            <translation>Auf &amp;Unzustellbares prüfen</translation>
        </message>
        <message>
            <source>Read the inbox for reports of messages of the last run that did not arrive; nothing in the mailbox is changed</source>
            <translation>Den Posteingang nach Berichten über nicht angekommene Nachrichten des letzten Laufs durchsuchen; im Postfach wird nichts geändert</translation>
        </message>
        <message>
            <source>&amp;History…</source>
            <translation>&amp;Verlauf…</translation>
        </message>
        <message>
            <source>Every past run, its recipients and what happened to each</source>
            <translation>Jeder frühere Versand, seine Empfänger und was mit jedem geschah</translation>
        </message>
        <message>
            <source>Retry Re&amp;fused</source>
            <translation>Abgelehnte erneut ver&amp;suchen</translation>
        </message>
        <message>
            <source>Put the refused recipients back into the queue and send to them again</source>
            <translation>Die abgelehnten Empfänger wieder in die Warteschlange stellen und erneut an sie senden</translation>
        </message>
        <message>
            <source>Retry refused recipients</source>
            <translation>Abgelehnte Empfänger erneut versuchen</translation>
        </message>
        <message>
            <source>&amp;Reset</source>
            <translation>&amp;Zurücksetzen</translation>
        </message>
        <message>
            <source>Empty the list, so that every member of a group is mailed again</source>
            <translation>Die Liste leeren, damit jedes Mitglied einer Gruppe erneut angeschrieben wird</translation>
        </message>
        <message>
            <source>Reset sent recipients</source>
            <translation>Gesendete Empfänger zurücksetzen</translation>
        </message>
        <message>
            <source>1 address</source>
            <translation>1 Adresse</translation>
        </message>
        <message>
            <source>%1 addresses</source>
            <translation>%1 Adressen</translation>
        </message>
    </context>
    <context>
        <name>RunController</name>
        <message>
            <source>at %1</source>
            <translation>um %1</translation>
        </message>
        <message>
            <source>tomorrow at %1</source>
            <translation>morgen um %1</translation>
        </message>
        <message>
            <source>yesterday at %1</source>
            <translation>gestern um %1</translation>
        </message>
        <message>
            <source>on %1 at %2</source>
            <translation>am %1 um %2</translation>
        </message>
        <message>
            <source>'%1' is already waiting to be sent %2: start or cancel it in History first.</source>
            <translation>'%1' wartet bereits darauf, %2 gesendet zu werden: Starten oder streichen Sie ihn zuerst im Verlauf.</translation>
        </message>
        <message>
            <source>Nobody is left to mail in this group.</source>
            <translation>In dieser Gruppe ist niemand mehr anzuschreiben.</translation>
        </message>
        <message>
            <source>The mailing cannot be kept for later in %1.</source>
            <translation>Der Versand kann in %1 nicht für später aufbewahrt werden.</translation>
        </message>
        <message>
            <source>'%1' will be sent %2.</source>
            <translation>'%1' wird %2 gesendet.</translation>
        </message>
        <message>
            <source>The mailing '%1' cannot be read from its journal; nothing was sent.</source>
            <translation>Der Versand '%1' kann nicht aus seinem Journal gelesen werden; nichts wurde gesendet.</translation>
        </message>
        <message>
            <source>'%1', due %2, goes now.</source>
            <translation>'%1', fällig %2, geht jetzt.</translation>
        </message>
        <message>
            <source>The mailing '%1' was cancelled; nobody was mailed.</source>
            <translation>Der Versand '%1' wurde gestrichen; niemand wurde angeschrieben.</translation>
        </message>
        <message>
            <source>The mailing cannot go on: %1 Nothing was sent.</source>
            <translation>Der Versand kann nicht fortgesetzt werden: %1 Es wurde nichts gesendet.</translation>
        </message>
        <message>
            <source>The web page could not be fetched: %1</source>
            <translation>Die Webseite konnte nicht geladen werden: %1</translation>
        </message>
        <message>
            <source>The token source '%1' is unknown: choose one in Preferences.</source>
            <translation>Die Token-Quelle „%1“ ist unbekannt: Wählen Sie eine in den Einstellungen.</translation>
        </message>
        <message>
            <source>Mailed by an earlier run of this mailing.</source>
            <translation>Von einem früheren Durchlauf dieses Versands gesendet.</translation>
        </message>
        <message>
            <source>Skipping %1</source>
            <translation>%1 wird übersprungen</translation>
        </message>
        <message>
            <source>Waiting %1 s before the next message.</source>
            <translation>Vor der nächsten Nachricht wird %1 s gewartet.</translation>
        </message>
        <message>
            <source>Daily limit reached; the next message goes %1.</source>
            <translation>Tageslimit erreicht; die nächste Nachricht geht %1.</translation>
        </message>
        <message>
            <source>Hourly limit reached; the next message goes %1.</source>
            <translation>Stundenlimit erreicht; die nächste Nachricht geht %1.</translation>
        </message>
        <message>
            <source>Outside the sending hours; the next message goes %1.</source>
            <translation>Außerhalb der Versandzeiten; die nächste Nachricht geht %1.</translation>
        </message>
        <message>
            <source>%1 is refused: %2</source>
            <translation>%1 wird abgelehnt: %2</translation>
        </message>
        <message>
            <source>The connection was lost after the message was sent; the server may have it. %1 is marked uncertain.</source>
            <translation>Die Verbindung brach ab, nachdem die Nachricht gesendet war; der Server hat sie womöglich erhalten. %1 wird als unsicher markiert.</translation>
        </message>
        <message>
            <source>Message not sent: %1</source>
            <translation>Nachricht nicht gesendet: %1</translation>
        </message>
        <message>
            <source>Server busy (%1); trying again at %2.</source>
            <translation>Server ausgelastet (%1); neuer Versuch um %2.</translation>
        </message>
        <message>
            <source>%1 sent, %2 refused, %3 uncertain.</source>
            <translation>%1 gesendet, %2 abgelehnt, %3 unsicher.</translation>
        </message>
        <message>
            <source>The run's journal cannot be written in %1; a crash could lose what was sent.</source>
            <translation>Das Versandjournal kann in %1 nicht geschrieben werden; bei einem Absturz könnte verloren gehen, was gesendet wurde.</translation>
        </message>
        <message>
            <source>1 person skipped: already mailed this message on %1 (History).</source>
            <translation>1 Empfänger übersprungen: Diese Nachricht ging am %1 schon an ihn (Verlauf).</translation>
        </message>
        <message>
            <source>%1 people skipped: already mailed this message on %2 (History).</source>
            <translation>%1 Empfänger übersprungen: Diese Nachricht ging am %2 schon an sie (Verlauf).</translation>
        </message>
        <message>
            <source>On the do-not-mail list.</source>
            <translation>Auf der Nicht-anschreiben-Liste.</translation>
        </message>
        <message>
            <source>1 person skipped: on the do-not-mail list.</source>
            <translation>1 Person übersprungen: auf der Nicht-anschreiben-Liste.</translation>
        </message>
        <message>
            <source>%1 people skipped: on the do-not-mail list.</source>
            <translation>%1 Personen übersprungen: auf der Nicht-anschreiben-Liste.</translation>
        </message>
        <message>
            <source>The message may have gone: the run ended before the server answered.</source>
            <translation>Die Nachricht ist womöglich hinausgegangen: Der Versand endete, bevor der Server antwortete.</translation>
        </message>
        <message>
            <source>Filtering people by sent recipients...</source>
            <translation>Personen werden nach gesendeten Empfängern gefiltert...</translation>
        </message>
        <message>
            <source>No access token for %1: %2</source>
            <translation>Kein Zugriffstoken für %1: %2</translation>
        </message>
        <message>
            <source>The server refused the access token for %1; asking for a new one.</source>
            <translation>Der Server hat das Zugriffstoken für %1 abgelehnt; ein neues wird angefordert.</translation>
        </message>
        <message>
            <source>No mail transport is available.</source>
            <translation>Kein Mailversand ist verfügbar.</translation>
        </message>
        <message>
            <source>Vemko Test Email</source>
            <translation>Vemko-Test-E-Mail</translation>
        </message>
        <message>
            <source>The test email was accepted by %1.</source>
            <translation>Die Test-E-Mail wurde von %1 angenommen.</translation>
        </message>
        <message>
            <source>Check the email account for %1 to see if it was delivered.</source>
            <translation>Sehen Sie im E-Mail-Konto von %1 nach, ob sie zugestellt wurde.</translation>
        </message>
        <message>
            <source>The test email was not sent: %1</source>
            <translation>Die Test-E-Mail wurde nicht gesendet: %1</translation>
        </message>
        <message>
            <source>The test email was not sent.</source>
            <translation>Die Test-E-Mail wurde nicht gesendet.</translation>
        </message>
        <message>
            <source>Sending a test email to %1…</source>
            <translation>Eine Test-E-Mail wird an %1 gesendet…</translation>
        </message>
        <message>
            <source>If you received this message, email functionality is working.</source>
            <translation>Wenn Sie diese Nachricht erhalten haben, funktioniert der E-Mail-Versand.</translation>
        </message>
        <message>
            <source>The test message was not sent: %1</source>
            <translation>Die Testnachricht wurde nicht gesendet: %1</translation>
        </message>
        <message>
            <source>[Test] </source>
            <translation>[Test] </translation>
        </message>
        <message>
            <source>The test message was accepted by %1.</source>
            <translation>Die Testnachricht wurde von %1 angenommen.</translation>
        </message>
        <message>
            <source>Sending the message for %1 to %2 as a test…</source>
            <translation>Die Nachricht für %1 wird als Test an %2 gesendet…</translation>
        </message>
        <message>
            <source>A copy could not be stored in the Sent folder: %1 The messages go on; History names the missing copies.</source>
            <translation>Eine Kopie konnte nicht im Ordner „Gesendet“ abgelegt werden: %1 Die Nachrichten gehen weiter; der Verlauf nennt die fehlenden Kopien.</translation>
        </message>
    </context>
    <context>
        <name>RunHistoryWindow</name>
        <message>
            <source>due %1</source>
            <translation>fällig %1</translation>
        </message>
        <message>
            <source>one recipient</source>
            <translation>ein Empfänger</translation>
        </message>
        <message>
            <source>Date</source>
            <translation>Datum</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Betreff</translation>
        </message>
        <message>
            <source>Group</source>
            <translation>Gruppe</translation>
        </message>
        <message>
            <source>Sent</source>
            <translation>Gesendet</translation>
        </message>
        <message>
            <source>Refused</source>
            <translation>Abgelehnt</translation>
        </message>
        <message>
            <source>Uncertain</source>
            <translation>Unsicher</translation>
        </message>
        <message>
            <source>Left</source>
            <translation>Offen</translation>
        </message>
        <message>
            <source>Bounced</source>
            <translation>Unzustellbar</translation>
        </message>
        <message>
            <source>Delayed</source>
            <translation>Verzögert</translation>
        </message>
        <message>
            <source>Unsubscribed</source>
            <translation>Abgemeldet</translation>
        </message>
        <message>
            <source>Copies Missing</source>
            <translation>Kopien fehlen</translation>
        </message>
        <message>
            <source>unsubscribed</source>
            <translation>abgemeldet</translation>
        </message>
        <message>
            <source>Email</source>
            <translation>E-Mail</translation>
        </message>
        <message>
            <source>Name</source>
            <translation>Name</translation>
        </message>
        <message>
            <source>Outcome</source>
            <translation>Ergebnis</translation>
        </message>
        <message>
            <source>Time</source>
            <translation>Zeit</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>Antwort</translation>
        </message>
        <message>
            <source>Run History</source>
            <translation>Versandverlauf</translation>
        </message>
        <message>
            <source>Past runs</source>
            <translation>Frühere Versandläufe</translation>
        </message>
        <message>
            <source>Recipients of the selected run</source>
            <translation>Empfänger des ausgewählten Versands</translation>
        </message>
        <message>
            <source>&amp;Resume…</source>
            <translation>&amp;Fortsetzen…</translation>
        </message>
        <message>
            <source>Send to the people this run has not mailed yet, with the message it began with</source>
            <translation>An die Empfänger senden, die dieser Versand noch nicht erreicht hat, mit der Nachricht, mit der er begann</translation>
        </message>
        <message>
            <source>&amp;Discard</source>
            <translation>&amp;Verwerfen</translation>
        </message>
        <message>
            <source>Give up this run: nobody else is mailed, its history stays</source>
            <translation>Diesen Versand aufgeben: Niemand sonst wird angeschrieben, sein Verlauf bleibt</translation>
        </message>
        <message>
            <source>&amp;Export CSV…</source>
            <translation>Als CSV &amp;exportieren…</translation>
        </message>
        <message>
            <source>Send &amp;Now</source>
            <translation>&amp;Jetzt senden</translation>
        </message>
        <message>
            <source>Send this mailing now instead of at its time</source>
            <translation>Diesen Versand jetzt statt zu seiner Zeit senden</translation>
        </message>
        <message>
            <source>&amp;Cancel Mailing</source>
            <translation>Versand &amp;abbrechen</translation>
        </message>
        <message>
            <source>Give up this mailing: nobody is mailed, it stays in the history as cancelled</source>
            <translation>Diesen Versand aufgeben: Niemand wird angeschrieben, er bleibt als gestrichen im Verlauf</translation>
        </message>
        <message>
            <source>Export Run</source>
            <translation>Versand exportieren</translation>
        </message>
        <message>
            <source>CSV files (*.csv)</source>
            <translation>CSV-Dateien (*.csv)</translation>
        </message>
        <message>
            <source>Check for &amp;Bounces</source>
            <translation>Auf &amp;Unzustellbares prüfen</translation>
        </message>
        <message>
            <source>Read the inbox for reports of messages of this run that did not arrive; nothing in the mailbox is changed</source>
            <translation>Den Posteingang nach Berichten über nicht angekommene Nachrichten dieses Laufs durchsuchen; im Postfach wird nichts geändert</translation>
        </message>
        <message>
            <source>This journal is damaged: %1</source>
            <translation>Dieses Journal ist beschädigt: %1</translation>
        </message>
    </context>
    <context>
        <name>RunLock</name>
        <message>
            <source>A mailing is already running in another Vemko.</source>
            <translation>In einem anderen Vemko läuft bereits ein Versand.</translation>
        </message>
        <message>
            <source>A mailing is already running in Vemko's window (pid %1).</source>
            <translation>Im Fenster von Vemko läuft bereits ein Versand (PID %1).</translation>
        </message>
        <message>
            <source>A mailing is already running in vemko send on the command line (pid %1).</source>
            <translation>In vemko send auf der Kommandozeile läuft bereits ein Versand (PID %1).</translation>
        </message>
        <message>
            <source>A mailing is already running in another Vemko (pid %1).</source>
            <translation>In einem anderen Vemko läuft bereits ein Versand (PID %1).</translation>
        </message>
    </context>
    <context>
        <name>RunReport</name>
        <message>
            <source>%1 of %2</source>
            <translation>%1 von %2</translation>
        </message>
        <message>
            <source>%1/min</source>
            <translation>%1/min</translation>
        </message>
        <message>
            <source>%1 left</source>
            <translation>noch %1</translation>
        </message>
    </context>
    <context>
        <name>SendJournal</name>
        <message>
            <source>accepted</source>
            <translation>angenommen</translation>
        </message>
        <message>
            <source>refused</source>
            <translation>abgelehnt</translation>
        </message>
        <message>
            <source>deferred</source>
            <translation>zurückgestellt</translation>
        </message>
        <message>
            <source>failed</source>
            <translation>fehlgeschlagen</translation>
        </message>
        <message>
            <source>uncertain</source>
            <translation>unsicher</translation>
        </message>
        <message>
            <source>skipped: on the do-not-mail list</source>
            <translation>übersprungen: auf der Nicht-anschreiben-Liste</translation>
        </message>
        <message>
            <source>bounced</source>
            <translation>unzustellbar</translation>
        </message>
        <message>
            <source>delayed</source>
            <translation>verzögert</translation>
        </message>
        <message>
            <source>not mailed</source>
            <translation>nicht gesendet</translation>
        </message>
        <message>
            <source>The file cannot be read.</source>
            <translation>Die Datei kann nicht gelesen werden.</translation>
        </message>
        <message>
            <source>It was written by a newer version (%1).</source>
            <translation>Es wurde von einer neueren Version (%1) geschrieben.</translation>
        </message>
        <message>
            <source>It has no start record.</source>
            <translation>Es hat keinen Starteintrag.</translation>
        </message>
        <message>
            <source>1 record could not be read.</source>
            <translation>1 Eintrag konnte nicht gelesen werden.</translation>
        </message>
        <message>
            <source>%1 records could not be read.</source>
            <translation>%1 Einträge konnten nicht gelesen werden.</translation>
        </message>
    </context>
    <context>
        <name>SendLaterDialog</name>
        <message>
            <source>Send Later</source>
            <translation>Später senden</translation>
        </message>
        <message>
            <source>When is the mailing to go?</source>
            <translation>Wann soll der Versand erfolgen?</translation>
        </message>
        <message>
            <source>When is '%1' to go?</source>
            <translation>Wann soll '%1' gesendet werden?</translation>
        </message>
        <message>
            <source>Date and time to send at</source>
            <translation>Datum und Uhrzeit des Versands</translation>
        </message>
        <message>
            <source>&amp;Send at:</source>
            <translation>&amp;Zeitpunkt:</translation>
        </message>
        <message>
            <source>Time zone: %1 (%2)</source>
            <translation>Zeitzone: %1 (%2)</translation>
        </message>
        <message>
            <source>The message, the recipients and the settings are kept as they are now. Vemko sends it when the time comes while it runs, and asks at its next start if it was not running.</source>
            <translation>Nachricht, Empfänger und Einstellungen werden so aufbewahrt, wie sie jetzt sind. Vemko sendet zur gewählten Zeit, wenn es läuft, und fragt beim nächsten Start, wenn es nicht lief.</translation>
        </message>
        <message>
            <source>Send &amp;Later</source>
            <translation>&amp;Später senden</translation>
        </message>
    </context>
    <context>
        <name>SenderCheck</name>
        <message>
            <source>The sender address is at %1, but you sign in as an address at %2: receivers may refuse the messages unless that account may send for %1. Send from the account's own address, or make sure its server signs for %1.</source>
            <translation>Die Absenderadresse liegt bei %1, angemeldet sind Sie aber mit einer Adresse bei %2: Empfänger können die Nachrichten abweisen, wenn dieses Konto nicht für %1 senden darf. Senden Sie von der eigenen Adresse des Kontos, oder sorgen Sie dafür, dass sein Server für %1 signiert.</translation>
        </message>
        <message>
            <source>%1 is a free-mail domain, but the messages go through %2: %3 tells receivers to refuse its addresses' mail from other servers. Send through %4, or from an address of your own domain.</source>
            <translation>%1 ist eine Freemail-Domain, die Nachrichten gehen aber über %2: %3 weist Empfänger an, Mail seiner Adressen von anderen Servern abzuweisen. Senden Sie über %4 oder von einer Adresse Ihrer eigenen Domain.</translation>
        </message>
        <message>
            <source>%1 lets an account send about %2 messages a day, and this group has %3 people: the rest will be refused. Send the group in parts on several days, or through a server meant for mass mail.</source>
            <translation>%1 lässt ein Konto etwa %2 Nachrichten am Tag senden, und diese Gruppe hat %3 Personen: der Rest wird abgewiesen. Senden Sie die Gruppe in Teilen an mehreren Tagen oder über einen Server für Massenversand.</translation>
        </message>
        <message>
            <source>%1 publishes no SPF record, so receivers cannot tell its mail from forged mail. Ask whoever runs the domain to add a TXT record "v=spf1 …" naming the servers that send for it.</source>
            <translation>%1 veröffentlicht keinen SPF-Eintrag, daher können Empfänger seine Mail nicht von gefälschter unterscheiden. Bitten Sie den Betreiber der Domain, einen TXT-Eintrag „v=spf1 …“ mit den Servern anzulegen, die für sie senden.</translation>
        </message>
        <message>
            <source>%1 publishes no DMARC record, which large providers require of senders of many messages. Ask whoever runs the domain to add a TXT record at _dmarc.%1, at least "v=DMARC1; p=none".</source>
            <translation>%1 veröffentlicht keinen DMARC-Eintrag, den große Anbieter von Absendern vieler Nachrichten verlangen. Bitten Sie den Betreiber der Domain, einen TXT-Eintrag bei _dmarc.%1 anzulegen, mindestens „v=DMARC1; p=none“.</translation>
        </message>
    </context>
    <context>
        <name>SendingHours</name>
        <message>
            <source>'%1' is not a day and hours, like 'Mon-Fri 09:00-17:00'.</source>
            <translation>„%1“ ist kein Tag mit Uhrzeiten wie „Mon-Fri 09:00-17:00“.</translation>
        </message>
        <message>
            <source>'%1' names no day of the week (Mon, Tue, Wed, Thu, Fri, Sat, Sun).</source>
            <translation>„%1“ ist kein Wochentag (Mon, Tue, Wed, Thu, Fri, Sat, Sun).</translation>
        </message>
        <message>
            <source>'%1' is not a time of day, like 09:00.</source>
            <translation>„%1“ ist keine Uhrzeit wie 09:00.</translation>
        </message>
        <message>
            <source>'%1' starts and ends at the same time.</source>
            <translation>„%1“ beginnt und endet zur selben Zeit.</translation>
        </message>
    </context>
    <context>
        <name>SendmailDelivery</name>
        <message>
            <source>The mail program %1 did not finish in time.</source>
            <translation>Das Mailprogramm %1 wurde nicht rechtzeitig fertig.</translation>
        </message>
        <message>
            <source>The mail program %1 could not be started: %2</source>
            <translation>Das Mailprogramm %1 ließ sich nicht starten: %2</translation>
        </message>
        <message>
            <source>Handing the message to %1 to the local mail system.</source>
            <translation>Die Nachricht an %1 geht an das lokale Mailsystem.</translation>
        </message>
        <message>
            <source>The mail program %1 was not found, or cannot be run.</source>
            <translation>Das Mailprogramm %1 wurde nicht gefunden oder lässt sich nicht ausführen.</translation>
        </message>
        <message>
            <source>The mail program %1 ended abnormally after taking the message.</source>
            <translation>Das Mailprogramm %1 ist nach der Übernahme der Nachricht abgestürzt.</translation>
        </message>
        <message>
            <source>handed to the local mail system</source>
            <translation>an das lokale Mailsystem übergeben</translation>
        </message>
        <message>
            <source>The mail program %1 ended with status %2.</source>
            <translation>Das Mailprogramm %1 endete mit Status %2.</translation>
        </message>
        <message>
            <source>Handed to the local mail system.</source>
            <translation>An das lokale Mailsystem übergeben.</translation>
        </message>
        <message>
            <source>Message not sent: %1</source>
            <translation>Nachricht nicht gesendet: %1</translation>
        </message>
    </context>
    <context>
        <name>SentCopies</name>
        <message>
            <source>The mail account has no Sent folder: none is marked as one, and none has a usual name.</source>
            <translation>Das Mailkonto hat keinen Ordner für gesendete Nachrichten: keiner ist als solcher markiert, und keiner trägt einen üblichen Namen.</translation>
        </message>
    </context>
    <context>
        <name>SentRecipientsModel</name>
        <message>
            <source>#</source>
            <translation>#</translation>
        </message>
        <message>
            <source>Email</source>
            <translation>E-Mail</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Status</translation>
        </message>
        <message>
            <source>Reply</source>
            <translation>Antwort</translation>
        </message>
    </context>
    <context>
        <name>SettingsCheck</name>
        <message>
            <source>The sender address '%1' is not a valid e-mail address.</source>
            <translation>Die Absenderadresse '%1' ist keine gültige E-Mail-Adresse.</translation>
        </message>
    </context>
    <context>
        <name>SetupPanel</name>
        <message>
            <source>Set up your sender and mail server</source>
            <translation>Richten Sie Absender und Mailserver ein</translation>
        </message>
        <message>
            <source>Not now</source>
            <translation>Nicht jetzt</translation>
        </message>
        <message>
            <source>Close the set-up</source>
            <translation>Die Einrichtung schließen</translation>
        </message>
        <message>
            <source>Vemko sends from your own mail account; the outgoing server is found from your address.</source>
            <translation>Vemko sendet über Ihr eigenes E-Mail-Konto; der Server für ausgehende Post wird anhand Ihrer Adresse gefunden.</translation>
        </message>
        <message>
            <source>Try it first: messages stay on this computer</source>
            <translation>Erst ausprobieren: Nachrichten bleiben auf diesem Computer</translation>
        </message>
        <message>
            <source>Your name</source>
            <translation>Ihr Name</translation>
        </message>
        <message>
            <source>Ann Example</source>
            <translation>Erika Mustermann</translation>
        </message>
        <message>
            <source>Na&amp;me:</source>
            <translation>Na&amp;me:</translation>
        </message>
        <message>
            <source>Your email address</source>
            <translation>Ihre E-Mail-Adresse</translation>
        </message>
        <message>
            <source>you@example.org</source>
            <translation>sie@example.org</translation>
        </message>
        <message>
            <source>Email A&amp;ddress:</source>
            <translation>E-Mail-Adre&amp;sse:</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>Passwort</translation>
        </message>
        <message>
            <source>&amp;Password:</source>
            <translation>&amp;Passwort:</translation>
        </message>
        <message>
            <source>How Vemko signs in</source>
            <translation>Wie sich Vemko anmeldet</translation>
        </message>
        <message>
            <source>With the password</source>
            <translation>Mit dem Passwort</translation>
        </message>
        <message>
            <source>With the desktop's online account</source>
            <translation>Mit dem Online-Konto des Desktops</translation>
        </message>
        <message>
            <source>With a token from a command</source>
            <translation>Mit einem Token aus einem Befehl</translation>
        </message>
        <message>
            <source>Through the browser</source>
            <translation>Über den Browser</translation>
        </message>
        <message>
            <source>Sign In:</source>
            <translation>Anmeldung:</translation>
        </message>
        <message>
            <source>Command that prints an access token</source>
            <translation>Befehl, der ein Zugriffstoken ausgibt</translation>
        </message>
        <message>
            <source>A program and its arguments; its first line of output is the token</source>
            <translation>Ein Programm mit seinen Argumenten; die erste Zeile seiner Ausgabe ist das Token</translation>
        </message>
        <message>
            <source>Token Command:</source>
            <translation>Token-Befehl:</translation>
        </message>
        <message>
            <source>Outgoing SMTP server</source>
            <translation>SMTP-Server für ausgehende Post</translation>
        </message>
        <message>
            <source>found from your address, or smtp.example.org</source>
            <translation>anhand Ihrer Adresse gefunden, oder smtp.example.org</translation>
        </message>
        <message>
            <source>P&amp;ort:</source>
            <translation>P&amp;ort:</translation>
        </message>
        <message>
            <source>SMTP server port</source>
            <translation>Port des SMTP-Servers</translation>
        </message>
        <message>
            <source>Not set</source>
            <translation>Nicht festgelegt</translation>
        </message>
        <message>
            <source>SSL/&amp;TLS</source>
            <translation>SSL/&amp;TLS</translation>
        </message>
        <message>
            <source>STARTTLS, or TLS from the start on port 465</source>
            <translation>STARTTLS, oder TLS von Anfang an auf Port 465</translation>
        </message>
        <message>
            <source>Outgoing Se&amp;rver:</source>
            <translation>Postausgangsse&amp;rver:</translation>
        </message>
        <message>
            <source>Save and Check the Settings</source>
            <translation>Speichern und Einstellungen prüfen</translation>
        </message>
        <message>
            <source>Not Now</source>
            <translation>Nicht jetzt</translation>
        </message>
        <message>
            <source>unchanged when left empty</source>
            <translation>bleibt unverändert, wenn leer</translation>
        </message>
        <message>
            <source>Looking up the mail server of %1…</source>
            <translation>Der Mailserver von %1 wird gesucht…</translation>
        </message>
        <message>
            <source>No settings are known for %1: type your provider's outgoing (SMTP) server and port.</source>
            <translation>Für %1 sind keine Einstellungen bekannt: Geben Sie den Postausgangsserver (SMTP) und den Port Ihres Anbieters ein.</translation>
        </message>
        <message>
            <source>TLS from the start</source>
            <translation>TLS von Anfang an</translation>
        </message>
        <message>
            <source>STARTTLS</source>
            <translation>STARTTLS</translation>
        </message>
        <message>
            <source>not encrypted</source>
            <translation>unverschlüsselt</translation>
        </message>
        <message>
            <source>Found in the DNS records of %1</source>
            <translation>In den DNS-Einträgen von %1 gefunden</translation>
        </message>
        <message>
            <source>%1: %2, port %3, %4.</source>
            <translation>%1: %2, Port %3, %4.</translation>
        </message>
        <message>
            <source>%1 wants an app password here, not your account password: &lt;a href="%2"&gt;create one&lt;/a&gt;.</source>
            <translation>%1 verlangt hier ein App-Passwort, nicht Ihr Kontopasswort: &lt;a href="%2"&gt;Erstellen Sie eines&lt;/a&gt;.</translation>
        </message>
        <message>
            <source>app password</source>
            <translation>App-Passwort</translation>
        </message>
        <message>
            <source>Runs go at most %1 messages an hour and %2 a day. %3</source>
            <translation>Ein Versand sendet höchstens %1 Nachrichten pro Stunde und %2 am Tag. %3</translation>
        </message>
        <message>
            <source>Runs go at most %1 messages an hour. %2</source>
            <translation>Ein Versand sendet höchstens %1 Nachrichten pro Stunde. %2</translation>
        </message>
        <message>
            <source>This server, %1, is outside your domain %2. Your password will be sent to it. Only continue if you trust it.</source>
            <translation>Dieser Server, %1, liegt außerhalb Ihrer Domain %2. Ihr Passwort wird an ihn gesendet. Fahren Sie nur fort, wenn Sie ihm vertrauen.</translation>
        </message>
        <message>
            <source>I trust %1</source>
            <translation>Ich vertraue %1</translation>
        </message>
        <message>
            <source>Tick "I trust %1" to save this server, or type your own.</source>
            <translation>Setzen Sie das Häkchen bei „Ich vertraue %1“, um diesen Server zu speichern, oder geben Sie Ihren eigenen ein.</translation>
        </message>
        <message>
            <source>No credential store (Secret Service or KWallet) can be reached, so the password was not saved. Vemko never writes it anywhere in the clear; start your desktop's keyring and try again.</source>
            <translation>Kein Passwortspeicher (Secret Service oder KWallet) ist erreichbar, daher wurde das Passwort nicht gespeichert. Vemko schreibt es niemals unverschlüsselt irgendwohin; starten Sie den Schlüsselbund Ihrer Arbeitsumgebung und versuchen Sie es erneut.</translation>
        </message>
        <message>
            <source>Use the desktop's online account</source>
            <translation>Das Online-Konto der Arbeitsumgebung verwenden</translation>
        </message>
        <message>
            <source>Vemko will ask the desktop for access to %1 at each connection; no password is needed.</source>
            <translation>Vemko fragt die Arbeitsumgebung bei jeder Verbindung nach dem Zugriff auf %1; ein Passwort ist nicht nötig.</translation>
        </message>
        <message>
            <source>Sign in with %1</source>
            <translation>Mit %1 anmelden</translation>
        </message>
        <message>
            <source>Finish signing in in your browser…</source>
            <translation>Schließen Sie die Anmeldung in Ihrem Browser ab …</translation>
        </message>
        <message>
            <source>Signed in as %1. Save to send the test email.</source>
            <translation>Als %1 angemeldet. Speichern Sie, um die Test-E-Mail zu senden.</translation>
        </message>
        <message>
            <source>Sending a test email to %1…</source>
            <translation>Eine Test-E-Mail wird an %1 gesendet…</translation>
        </message>
        <message>
            <source>The test email was accepted by the server.</source>
            <translation>Die Test-E-Mail wurde vom Server angenommen.</translation>
        </message>
        <message>
            <source>The server did not accept the sign-in, so the test email was not sent. Sign in again or check the token source, then try once more. (%1)</source>
            <translation>Der Server hat die Anmeldung nicht angenommen, daher wurde die Test-E-Mail nicht gesendet. Melden Sie sich erneut an oder prüfen Sie die Token-Quelle und versuchen Sie es dann noch einmal. (%1)</translation>
        </message>
        <message>
            <source>The test email was not sent: %1</source>
            <translation>Die Test-E-Mail wurde nicht gesendet: %1</translation>
        </message>
        <message>
            <source>Try Vemko First</source>
            <translation>Vemko erst ausprobieren</translation>
        </message>
        <message>
            <source>To try Vemko without a mail account, quit it and start it from its source folder with this command:</source>
            <translation>Um Vemko ohne E-Mail-Konto auszuprobieren, beenden Sie es und starten Sie es in seinem Quellordner mit diesem Befehl:</translation>
        </message>
        <message>
            <source>scripts/run --try

Vemko then starts with a sample recipient list and message, in a home folder of its own, and sends to a mail server on this computer. That server passes nothing on: it keeps every message as a file in a folder, whose name the command prints, and lists each one in the terminal. Your own settings are not touched.</source>
            <translation>scripts/run --try

Vemko startet dann mit einer Beispiel-Empfängerliste und einer Beispielnachricht in einem eigenen Home-Ordner und sendet an einen Mailserver auf diesem Computer. Dieser Server leitet nichts weiter: Er legt jede Nachricht als Datei in einem Ordner ab, dessen Namen der Befehl ausgibt, und listet jede im Terminal auf. Ihre eigenen Einstellungen bleiben unberührt.</translation>
        </message>
        <message>
            <source>Vemko cannot send until this is set:</source>
            <translation>Vemko kann erst senden, wenn dies festgelegt ist:</translation>
        </message>
        <message>
            <source>Vemko cannot send until these are set:</source>
            <translation>Vemko kann erst senden, wenn diese Angaben festgelegt sind:</translation>
        </message>
        <message>
            <source>Open Preferences</source>
            <translation>Einstellungen öffnen</translation>
        </message>
        <message>
            <source>Incoming mail (IMAP): %1, port %2, %3.</source>
            <translation>Posteingang (IMAP): %1, Port %2, %3.</translation>
        </message>
        <message>
            <source>It lies outside %1, so it is not saved; set it in Preferences if you trust it.</source>
            <translation>Er liegt außerhalb von %1 und wird daher nicht gespeichert; tragen Sie ihn in den Einstellungen ein, wenn Sie ihm vertrauen.</translation>
        </message>
        <message>
            <source>%1 keeps a copy of sent mail by itself.</source>
            <translation>%1 legt selbst eine Kopie gesendeter Nachrichten ab.</translation>
        </message>
    </context>
    <context>
        <name>SignInTokenSource</name>
        <message>
            <source>The sign-in did not finish in time; try again.</source>
            <translation>Die Anmeldung wurde nicht rechtzeitig abgeschlossen; versuchen Sie es erneut.</translation>
        </message>
        <message>
            <source>Vemko can sign in to Google and Microsoft accounts; for %1, use a password or a token command.</source>
            <translation>Vemko kann sich bei Google- und Microsoft-Konten anmelden; verwenden Sie für %1 ein Passwort oder einen Token-Befehl.</translation>
        </message>
        <message>
            <source>To sign in with %1, register Vemko as a desktop application at %2, then enter the client id it gives you (and the client secret, if it gives one) in Preferences.</source>
            <translation>Um sich mit %1 anzumelden, registrieren Sie Vemko unter %2 als Desktop-Anwendung und tragen Sie die erhaltene Client-ID (und das Client-Geheimnis, falls eines vergeben wird) in den Einstellungen ein.</translation>
        </message>
        <message>
            <source>No credential store holds the sign-in of %1.</source>
            <translation>Kein Passwortspeicher enthält die Anmeldung von %1.</translation>
        </message>
        <message>
            <source>%1 is not signed in with %2: sign in from the set-up panel first.</source>
            <translation>%1 ist nicht bei %2 angemeldet: Melden Sie sich zuerst in der Einrichtung an.</translation>
        </message>
        <message>
            <source>The sign-in of %1 is in the credential store, which did not answer; is the desktop's keyring unlocked?</source>
            <translation>Die Anmeldung von %1 liegt im Passwortspeicher, der nicht geantwortet hat; ist der Schlüsselbund der Arbeitsumgebung entsperrt?</translation>
        </message>
        <message>
            <source>%1 did not answer: %2</source>
            <translation>%1 hat nicht geantwortet: %2</translation>
        </message>
        <message>
            <source>%1 refused the sign-in of %2: %3. Sign in again from the set-up panel.</source>
            <translation>%1 hat die Anmeldung von %2 abgelehnt: %3. Melden Sie sich in der Einrichtung erneut an.</translation>
        </message>
        <message>
            <source>%1 sent no access token for %2.</source>
            <translation>%1 hat kein Zugriffstoken für %2 gesendet.</translation>
        </message>
        <message>
            <source>A new sign-in took the place of this one.</source>
            <translation>Eine neue Anmeldung hat diese ersetzt.</translation>
        </message>
        <message>
            <source>Vemko could not wait for the browser's answer.</source>
            <translation>Vemko konnte nicht auf die Antwort des Browsers warten.</translation>
        </message>
        <message>
            <source>Vemko is signed in. You can close this page.</source>
            <translation>Vemko ist angemeldet. Sie können diese Seite schließen.</translation>
        </message>
        <message>
            <source>%1 refused the sign-in of %2: %3</source>
            <translation>%1 hat die Anmeldung von %2 abgelehnt: %3</translation>
        </message>
        <message>
            <source>Signed in, but no credential store kept the sign-in: Vemko will ask again next time.</source>
            <translation>Angemeldet, aber kein Passwortspeicher hat die Anmeldung aufbewahrt: Vemko fragt beim nächsten Mal erneut.</translation>
        </message>
    </context>
    <context>
        <name>SmtpClient</name>
        <message>
            <source>The trusted certificates file %1 cannot be read.</source>
            <translation>Die Datei mit vertrauenswürdigen Zertifikaten %1 kann nicht gelesen werden.</translation>
        </message>
        <message>
            <source>The server did not answer in time.</source>
            <translation>Der Server hat nicht rechtzeitig geantwortet.</translation>
        </message>
        <message>
            <source>The connection failed: %1</source>
            <translation>Die Verbindung ist fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>The server ended the connection.</source>
            <translation>Der Server hat die Verbindung beendet.</translation>
        </message>
        <message>
            <source>The server sent data before the TLS handshake.</source>
            <translation>Der Server hat vor der TLS-Aushandlung Daten gesendet.</translation>
        </message>
        <message>
            <source>%1 port %2</source>
            <translation>%1 Port %2</translation>
        </message>
        <message>
            <source>%1 is not a port number.</source>
            <translation>%1 ist keine Portnummer.</translation>
        </message>
        <message>
            <source>The server %1 cannot be found: %2</source>
            <translation>Der Server %1 wurde nicht gefunden: %2</translation>
        </message>
        <message>
            <source>no address</source>
            <translation>keine Adresse</translation>
        </message>
        <message>
            <source>no answer</source>
            <translation>keine Antwort</translation>
        </message>
        <message>
            <source>Connecting to %1 took too long.</source>
            <translation>Der Verbindungsaufbau zu %1 hat zu lange gedauert.</translation>
        </message>
        <message>
            <source>Could not connect to %1: %2</source>
            <translation>Keine Verbindung zu %1 möglich: %2</translation>
        </message>
        <message>
            <source>%1 closed the connection during the TLS handshake.</source>
            <translation>%1 hat die Verbindung während der TLS-Aushandlung geschlossen.</translation>
        </message>
        <message>
            <source>The TLS handshake with %1 took too long.</source>
            <translation>Die TLS-Aushandlung mit %1 hat zu lange gedauert.</translation>
        </message>
        <message>
            <source>certificate: %1</source>
            <translation>Zertifikat: %1</translation>
        </message>
        <message>
            <source>The TLS handshake with %1 failed: %2</source>
            <translation>Die TLS-Aushandlung mit %1 ist fehlgeschlagen: %2</translation>
        </message>
        <message>
            <source>%1 presented no certificate.</source>
            <translation>%1 hat kein Zertifikat vorgelegt.</translation>
        </message>
        <message>
            <source>The certificate of %1 does not name that host.</source>
            <translation>Das Zertifikat von %1 nennt diesen Host nicht.</translation>
        </message>
        <message>
            <source>The server's reply could not be understood.</source>
            <translation>Die Antwort des Servers war unverständlich.</translation>
        </message>
        <message>
            <source>The server did not answer within %1 seconds.</source>
            <translation>Der Server hat nicht innerhalb von %1 Sekunden geantwortet.</translation>
        </message>
        <message>
            <source>The connection broke: %1</source>
            <translation>Die Verbindung ist abgebrochen: %1</translation>
        </message>
        <message>
            <source>The server closed the connection.</source>
            <translation>Der Server hat die Verbindung geschlossen.</translation>
        </message>
        <message>
            <source>The server stopped taking data.</source>
            <translation>Der Server hat aufgehört, Daten anzunehmen.</translation>
        </message>
        <message>
            <source>The connection broke while sending.</source>
            <translation>Die Verbindung ist beim Senden abgebrochen.</translation>
        </message>
        <message>
            <source>(The system said: %1)</source>
            <translation>(Meldung des Systems: %1)</translation>
        </message>
        <message>
            <source>The exchange with %1 took longer than allowed.</source>
            <translation>Der Austausch mit %1 hat länger als erlaubt gedauert.</translation>
        </message>
    </context>
    <context>
        <name>SmtpDelivery</name>
        <message>
            <source>The sender address '%1' is not a valid e-mail address.</source>
            <translation>Die Absenderadresse '%1' ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>The address '%1' is not a valid e-mail address.</source>
            <translation>Die Adresse '%1' ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>The address '%1' of %2 is not a valid e-mail address.</source>
            <translation>Die Adresse '%1' von %2 ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>Warning: SSL/TLS is off, so the password for %1 and every message travel unencrypted.</source>
            <translation>Warnung: SSL/TLS ist ausgeschaltet, daher gehen das Passwort für %1 und jede Nachricht unverschlüsselt über das Netz.</translation>
        </message>
        <message>
            <source>Composing message to %1.</source>
            <translation>Nachricht an %1 wird erstellt.</translation>
        </message>
        <message>
            <source>The copy address '%1' is not a valid e-mail address.</source>
            <translation>Die Kopie-Adresse '%1' ist keine gültige E-Mail-Adresse.</translation>
        </message>
        <message>
            <source>Connecting to the %1 server...</source>
            <translation>Verbindung zum Server %1 wird hergestellt...</translation>
        </message>
        <message>
            <source>The open connection has ended (%1); opening a new one.</source>
            <translation>Die offene Verbindung ist beendet (%1); eine neue wird geöffnet.</translation>
        </message>
        <message>
            <source>The connection ended before the message was sent.</source>
            <translation>Die Verbindung endete, bevor die Nachricht gesendet war.</translation>
        </message>
        <message>
            <source>%1 offers neither OAUTHBEARER nor XOAUTH2, and the account %2 has no password to sign in with instead.</source>
            <translation>%1 bietet weder OAUTHBEARER noch XOAUTH2 an, und das Konto %2 hat kein Passwort, mit dem es sich stattdessen anmelden könnte.</translation>
        </message>
        <message>
            <source>%1 signs in with an access token, and no token source is chosen for the account %2.</source>
            <translation>%1 meldet sich mit einem Zugriffstoken an, aber für das Konto %2 ist keine Token-Quelle gewählt.</translation>
        </message>
        <message>
            <source>The authentication choice %1 is unknown.</source>
            <translation>Die Anmeldeauswahl %1 ist unbekannt.</translation>
        </message>
        <message>
            <source>The server refused the access token for %1: %2. (%3)</source>
            <translation>Der Server hat das Zugriffstoken für %1 abgelehnt: %2. (%3)</translation>
        </message>
        <message>
            <source>Authentication failed: %1</source>
            <translation>Anmeldung fehlgeschlagen: %1</translation>
        </message>
        <message>
            <source>Message not sent: %1</source>
            <translation>Nachricht nicht gesendet: %1</translation>
        </message>
        <message>
            <source>The server closed the connection.</source>
            <translation>Der Server hat die Verbindung geschlossen.</translation>
        </message>
        <message>
            <source>The server did not answer in time.</source>
            <translation>Der Server hat nicht rechtzeitig geantwortet.</translation>
        </message>
    </context>
    <context>
        <name>SmtpDialogue</name>
        <message>
            <source>the access token has expired or was revoked (%1)</source>
            <translation>das Zugriffstoken ist abgelaufen oder wurde widerrufen (%1)</translation>
        </message>
        <message>
            <source>the access token does not allow sending mail (%1)</source>
            <translation>das Zugriffstoken erlaubt kein Senden von E-Mails (%1)</translation>
        </message>
        <message>
            <source>the server refused the access token (%1)</source>
            <translation>der Server hat das Zugriffstoken abgelehnt (%1)</translation>
        </message>
        <message>
            <source>the server refused the access token</source>
            <translation>der Server hat das Zugriffstoken abgelehnt</translation>
        </message>
        <message>
            <source>; it asks for the scope %1</source>
            <translation>; er verlangt den Geltungsbereich %1</translation>
        </message>
        <message>
            <source>The server is closing the connection (%1).</source>
            <translation>Der Server schließt die Verbindung (%1).</translation>
        </message>
        <message>
            <source>The server refused the session.</source>
            <translation>Der Server hat die Sitzung abgelehnt.</translation>
        </message>
        <message>
            <source>The server refused the greeting.</source>
            <translation>Der Server hat die Begrüßung abgelehnt.</translation>
        </message>
        <message>
            <source>The server does not offer STARTTLS.</source>
            <translation>Der Server bietet kein STARTTLS an.</translation>
        </message>
        <message>
            <source>The server refused STARTTLS.</source>
            <translation>Der Server hat STARTTLS abgelehnt.</translation>
        </message>
        <message>
            <source>The server refused RSET (%1).</source>
            <translation>Der Server hat RSET abgelehnt (%1).</translation>
        </message>
        <message>
            <source>The authentication mechanism %1 is not supported.</source>
            <translation>Das Anmeldeverfahren %1 wird nicht unterstützt.</translation>
        </message>
        <message>
            <source>An address of the message cannot be used in an SMTP command.</source>
            <translation>Eine Adresse der Nachricht kann nicht in einem SMTP-Befehl verwendet werden.</translation>
        </message>
        <message>
            <source>The server does not accept the non-ASCII address '%1' (no SMTPUTF8).</source>
            <translation>Der Server nimmt die Nicht-ASCII-Adresse '%1' nicht an (kein SMTPUTF8).</translation>
        </message>
        <message>
            <source>The server spoke out of turn.</source>
            <translation>Der Server hat ungefragt geantwortet.</translation>
        </message>
    </context>
    <context>
        <name>SystemErrorText</name>
        <message>
            <source>the server's certificate has expired</source>
            <translation>das Zertifikat des Servers ist abgelaufen</translation>
        </message>
        <message>
            <source>the server's certificate is not valid yet</source>
            <translation>das Zertifikat des Servers ist noch nicht gültig</translation>
        </message>
        <message>
            <source>the server's certificate is signed by nobody this computer trusts</source>
            <translation>das Zertifikat des Servers ist von niemandem unterschrieben, dem dieser Computer vertraut</translation>
        </message>
        <message>
            <source>the server's certificate has been revoked</source>
            <translation>das Zertifikat des Servers wurde widerrufen</translation>
        </message>
        <message>
            <source>the server's certificate could not be verified</source>
            <translation>das Zertifikat des Servers konnte nicht geprüft werden</translation>
        </message>
        <message>
            <source>the server does not answer in TLS on this port (check the port number)</source>
            <translation>der Server antwortet auf diesem Port nicht mit TLS (prüfen Sie die Portnummer)</translation>
        </message>
        <message>
            <source>the server offers only an old TLS version that is no longer safe</source>
            <translation>der Server bietet nur eine alte TLS-Version an, die nicht mehr sicher ist</translation>
        </message>
        <message>
            <source>the server and Vemko have no TLS version or cipher in common</source>
            <translation>der Server und Vemko haben keine TLS-Version und kein Verschlüsselungsverfahren gemeinsam</translation>
        </message>
        <message>
            <source>the server closed the connection unexpectedly</source>
            <translation>der Server hat die Verbindung unerwartet geschlossen</translation>
        </message>
        <message>
            <source>the server refused the connection (check the server's address and port)</source>
            <translation>der Server hat die Verbindung abgelehnt (prüfen Sie Adresse und Port des Servers)</translation>
        </message>
        <message>
            <source>no server of that name is known (check its spelling)</source>
            <translation>ein Server dieses Namens ist nicht bekannt (prüfen Sie die Schreibweise)</translation>
        </message>
        <message>
            <source>the server's name has no address</source>
            <translation>zum Namen des Servers gibt es keine Adresse</translation>
        </message>
        <message>
            <source>the name could not be looked up (is this computer online?)</source>
            <translation>der Name konnte nicht aufgelöst werden (ist dieser Computer mit dem Netz verbunden?)</translation>
        </message>
        <message>
            <source>the network cannot be reached (is this computer online?)</source>
            <translation>das Netzwerk ist nicht erreichbar (ist dieser Computer mit dem Netz verbunden?)</translation>
        </message>
        <message>
            <source>there is no route to the server</source>
            <translation>es gibt keinen Weg zum Server</translation>
        </message>
        <message>
            <source>the server broke off the connection</source>
            <translation>der Server hat die Verbindung abgebrochen</translation>
        </message>
        <message>
            <source>the connection was broken off on this computer</source>
            <translation>die Verbindung wurde auf diesem Computer abgebrochen</translation>
        </message>
        <message>
            <source>the server did not answer in time</source>
            <translation>der Server hat nicht rechtzeitig geantwortet</translation>
        </message>
    </context>
    <context>
        <name>UnsubscribeRequests</name>
        <message>
            <source>asked to unsubscribe from "%1"</source>
            <translation>hat sich von „%1“ abgemeldet</translation>
        </message>
    </context>
    <context>
        <name>UnsubscribeRequestsDialog</name>
        <message>
            <source>Read Unsubscribe Requests</source>
            <translation>Abmeldeanfragen lesen</translation>
        </message>
        <message>
            <source>&amp;Paste the subjects or the messages of unsubscribe requests, or drop their .eml files here:</source>
            <translation>Betreffzeilen oder Nachrichten von Abmeldeanfragen &amp;einfügen oder ihre .eml-Dateien hierher ziehen:</translation>
        </message>
        <message>
            <source>Add &amp;Files…</source>
            <translation>&amp;Dateien hinzufügen…</translation>
        </message>
        <message>
            <source>&amp;Read Requests</source>
            <translation>Anfragen &amp;lesen</translation>
        </message>
        <message>
            <source>Unsubscribe Requests</source>
            <translation>Abmeldeanfragen</translation>
        </message>
        <message>
            <source>Messages (*.eml);;All files (*)</source>
            <translation>Nachrichten (*.eml);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Files to read: %1</source>
            <translation>Zu lesende Dateien: %1</translation>
        </message>
        <message>
            <source>The list cannot be saved: %1</source>
            <translation>Die Liste kann nicht gespeichert werden: %1</translation>
        </message>
        <message>
            <source>Matched: %1, added to the do-not-mail list: %2, not matched: %3.</source>
            <translation>Zugeordnet: %1, zur Nicht-anschreiben-Liste hinzugefügt: %2, nicht zugeordnet: %3.</translation>
        </message>
    </context>
    <context>
        <name>UserGuideWindow</name>
        <message>
            <source>User Guide</source>
            <translation>Benutzerhandbuch</translation>
        </message>
        <message>
            <source>Contents</source>
            <translation>Inhalt</translation>
        </message>
        <message>
            <source>User guide</source>
            <translation>Benutzerhandbuch</translation>
        </message>
        <message>
            <source>en</source>
            <comment>The language code of the user guide to show: docs/guide/&lt;code&gt;.md</comment>
            <translation>de</translation>
        </message>
    </context>
    <context>
        <name>VemkoController</name>
        <message>
            <source>The mailing was not started.</source>
            <translation>Der Versand wurde nicht begonnen.</translation>
        </message>
        <message>
            <source>The message is sent as plain text (Preferences ▸ Message ▸ Format).</source>
            <translation>Die Nachricht wird als reiner Text gesendet (Einstellungen ▸ Nachricht ▸ Format).</translation>
        </message>
        <message>
            <source>The mailing goes on with the message it began with; changes apply to the next mailing.</source>
            <translation>Der Versand wird mit der Nachricht fortgesetzt, mit der er begonnen hat; Änderungen gelten für den nächsten Versand.</translation>
        </message>
        <message>
            <source>Send without the web page?</source>
            <translation>Ohne die Webseite senden?</translation>
        </message>
        <message>
            <source>The web page could not be fetched: %1</source>
            <translation>Die Webseite konnte nicht geladen werden: %1</translation>
        </message>
        <message>
            <source>%1 was mailed at %2 (%3). Send again?</source>
            <translation>An %1 wurde um %2 (%3) gesendet. Erneut senden?</translation>
        </message>
        <message>
            <source>Send Again</source>
            <translation>Erneut senden</translation>
        </message>
        <message>
            <source>Warning: not sent: %1 was mailed at %2 (%3); send-again sends it anyway.</source>
            <translation>Warnung: nicht gesendet: An %1 wurde um %2 (%3) gesendet; send-again sendet trotzdem.</translation>
        </message>
        <message>
            <source>Subject</source>
            <translation>Betreff</translation>
        </message>
        <message>
            <source>Line %1</source>
            <translation>Zeile %1</translation>
        </message>
        <message>
            <source>HTML</source>
            <translation>HTML</translation>
        </message>
        <message>
            <source>%1: %2 is not a tag.</source>
            <translation>%1: %2 ist kein Platzhalter.</translation>
        </message>
        <message>
            <source>%1: %2 is not a tag; did you mean %3?</source>
            <translation>%1: %2 ist kein Platzhalter; meinten Sie %3?</translation>
        </message>
        <message>
            <source>%1: %2 names no column.</source>
            <translation>%1: %2 nennt keine Spalte.</translation>
        </message>
        <message>
            <source>%1: %2 names no column; did you mean %3?</source>
            <translation>%1: %2 nennt keine Spalte; meinten Sie %3?</translation>
        </message>
        <message>
            <source>%1: %2 has no {end}.</source>
            <translation>%1: %2 hat kein {end}.</translation>
        </message>
        <message>
            <source>%1: %2 has no {if} before it.</source>
            <translation>%1: vor %2 steht kein {if}.</translation>
        </message>
        <message>
            <source>%1: %2 is a second {else} of the same {if}.</source>
            <translation>%1: %2 ist ein zweites {else} desselben {if}.</translation>
        </message>
        <message>
            <source>Recipient's address</source>
            <translation>Adresse des Empfängers</translation>
        </message>
        <message>
            <source>Recipient's name</source>
            <translation>Name des Empfängers</translation>
        </message>
        <message>
            <source>First name</source>
            <translation>Vorname</translation>
        </message>
        <message>
            <source>Last name</source>
            <translation>Nachname</translation>
        </message>
        <message>
            <source>Your address</source>
            <translation>Ihre Adresse</translation>
        </message>
        <message>
            <source>Your name</source>
            <translation>Ihr Name</translation>
        </message>
        <message>
            <source>Such text is sent as written. Send anyway, or cancel and correct it.</source>
            <translation>Solcher Text wird so gesendet, wie er geschrieben ist. Senden Sie trotzdem, oder brechen Sie ab und korrigieren Sie ihn.</translation>
        </message>
        <message>
            <source>Send Anyway</source>
            <translation>Trotzdem senden</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Abbrechen</translation>
        </message>
        <message>
            <source>this message</source>
            <translation>diese Nachricht</translation>
        </message>
        <message>
            <source>Send %1 to %2 of %3 people in %4 (%5)?</source>
            <translation>%1 an %2 von %3 Personen in %4 senden (%5)?</translation>
        </message>
        <message>
            <source>Send %1 to %2 people?</source>
            <translation>%1 an %2 Personen senden?</translation>
        </message>
        <message>
            <source>Send %1 to %2 people in %3?</source>
            <translation>%1 an %2 Personen in %3 senden?</translation>
        </message>
        <message>
            <source>(1 already mailed is skipped.)</source>
            <translation>(1 bereits angeschriebene Person wird übersprungen.)</translation>
        </message>
        <message>
            <source>(%1 already mailed are skipped.)</source>
            <translation>(%1 bereits angeschriebene Personen werden übersprungen.)</translation>
        </message>
        <message>
            <source>Each of them gets their own message. Preferences ▸ Sending can turn this question off.</source>
            <translation>Jede Person erhält ihre eigene Nachricht. Unter Einstellungen ▸ Versand lässt sich diese Frage abschalten.</translation>
        </message>
        <message>
            <source>The list attaches 1 file of its own to these messages, %1, from %2.</source>
            <translation>Die Liste hängt diesen Nachrichten 1 eigene Datei an, %1, aus %2.</translation>
        </message>
        <message>
            <source>The list attaches %1 files of its own to these messages, %2 in all, from %3.</source>
            <translation>Die Liste hängt diesen Nachrichten %1 eigene Dateien an, insgesamt %2, aus %3.</translation>
        </message>
        <message>
            <source>%1 of them may not be attached; those people will be refused.</source>
            <translation>%1 davon dürfen nicht angehängt werden; diese Empfänger werden abgelehnt.</translation>
        </message>
        <message>
            <source>Show Details lists every file.</source>
            <translation>„Details einblenden“ zeigt jede Datei.</translation>
        </message>
        <message>
            <source>The web page loads 1 image from %1 when a recipient opens it.</source>
            <translation>Die Webseite lädt 1 Bild von %1, wenn ein Empfänger sie öffnet.</translation>
        </message>
        <message>
            <source>The web page loads %1 images from %2 when a recipient opens it.</source>
            <translation>Die Webseite lädt %1 Bilder von %2, wenn ein Empfänger sie öffnet.</translation>
        </message>
        <message>
            <source>For a group this large, the big mail services expect a way to unsubscribe: Preferences ▸ Message ▸ Add an unsubscribe link.</source>
            <translation>Bei einer so großen Gruppe erwarten die großen Mail-Dienste eine Möglichkeit zur Abmeldung: Einstellungen ▸ Nachricht ▸ Abmeldelink hinzufügen.</translation>
        </message>
        <message>
            <source>Send</source>
            <translation>Senden</translation>
        </message>
        <message>
            <source>Preview</source>
            <translation>Vorschau</translation>
        </message>
        <message>
            <source>Finishing the message under way…</source>
            <translation>Die laufende Nachricht wird abgeschlossen…</translation>
        </message>
        <message>
            <source>Send or stop (Ctrl+Return)</source>
            <translation>Senden oder anhalten (Strg+Eingabe)</translation>
        </message>
        <message>
            <source>Stop the mailing (Ctrl+Return). Changes to the message apply to the next mailing.</source>
            <translation>Den Versand anhalten (Strg+Eingabe). Änderungen an der Nachricht gelten für den nächsten Versand.</translation>
        </message>
        <message>
            <source>A mailing is under way with the message as it was at Send: changes here apply to the next mailing.</source>
            <translation>Ein Versand läuft mit der Nachricht, wie sie beim Senden war: Änderungen hier gelten für den nächsten Versand.</translation>
        </message>
        <message>
            <source>nobody left to mail</source>
            <translation>niemand mehr anzuschreiben</translation>
        </message>
        <message>
            <source>1 person</source>
            <translation>1 Person</translation>
        </message>
        <message>
            <source>%1 people</source>
            <translation>%1 Personen</translation>
        </message>
        <message>
            <source>Send mails each of them their own message.</source>
            <translation>Senden schickt jeder von ihnen ihre eigene Nachricht.</translation>
        </message>
        <message>
            <source>%1 mailed before are left out.</source>
            <translation>%1 bereits Angeschriebene werden ausgelassen.</translation>
        </message>
        <message>
            <source>To write to one person, untick Whole Group in Contacts or click the button at the end of the field.</source>
            <translation>Um einer einzelnen Person zu schreiben, entfernen Sie in den Kontakten das Häkchen bei „Ganze Gruppe“ oder klicken Sie auf den Knopf am Ende des Felds.</translation>
        </message>
        <message>
            <source>A mailing is under way (%1 of %2 sent). Stop after the message under way and quit?</source>
            <translation>Ein Versand läuft (%1 von %2 gesendet). Nach der laufenden Nachricht anhalten und beenden?</translation>
        </message>
        <message>
            <source>Stop and Quit</source>
            <translation>Anhalten und beenden</translation>
        </message>
        <message>
            <source>Only the newest unfinished mailing can be resumed.</source>
            <translation>Nur der neueste unterbrochene Versand kann fortgesetzt werden.</translation>
        </message>
        <message>
            <source>Only the next mailing to be sent later can be started now.</source>
            <translation>Nur der nächste für später geplante Versand kann jetzt gestartet werden.</translation>
        </message>
        <message>
            <source>A mailing is under way: this one starts when it has ended, or stop it first.</source>
            <translation>Ein Versand läuft: Dieser beginnt, wenn jener beendet ist, oder halten Sie ihn zuerst an.</translation>
        </message>
        <message>
            <source>No run has sent a message to look for bounces of.</source>
            <translation>Kein Lauf hat eine Nachricht gesendet, zu der Unzustellbarkeitsberichte gesucht werden könnten.</translation>
        </message>
        <message>
            <source>The mailing '%1' was due %2 and has not gone out. Send it now?</source>
            <translation>Der Versand '%1' war %2 fällig und ist nicht erfolgt. Jetzt senden?</translation>
        </message>
        <message>
            <source>Not Now keeps it in History (Sent Recipients ▸ History…), where it can be sent or cancelled.</source>
            <translation>„Nicht jetzt“ behält ihn im Verlauf (Gesendete Empfänger ▸ Verlauf…), wo er gesendet oder gestrichen werden kann.</translation>
        </message>
        <message>
            <source>Send Now</source>
            <translation>Jetzt senden</translation>
        </message>
        <message>
            <source>Not Now</source>
            <translation>Nicht jetzt</translation>
        </message>
        <message>
            <source>The journal %1 is damaged: %2 What could be read is used.</source>
            <translation>Das Journal %1 ist beschädigt: %2 Was gelesen werden konnte, wird verwendet.</translation>
        </message>
        <message>
            <source>The mailing "%1" to %2 stopped after %3 of %4</source>
            <translation>Der Versand „%1“ an %2 wurde nach %3 von %4 angehalten</translation>
        </message>
        <message>
            <source>one recipient</source>
            <translation>ein Empfänger</translation>
        </message>
        <message numerus="yes">
            <source> (%n uncertain).</source>
            <translation>
                <numerusform> (%n unsicher).</numerusform>
                <numerusform> (%n unsicher).</numerusform>
            </translation>
        </message>
        <message>
            <source>Resume takes it up where it stopped; people it may have mailed are marked uncertain and are not mailed again unless you choose to.</source>
            <translation>„Fortsetzen“ macht dort weiter, wo er angehalten wurde; Personen, an die womöglich schon gesendet wurde, werden als unsicher markiert und nur erneut angeschrieben, wenn Sie das wählen.</translation>
        </message>
        <message>
            <source>Resume</source>
            <translation>Fortsetzen</translation>
        </message>
        <message>
            <source>Review</source>
            <translation>Prüfen</translation>
        </message>
        <message>
            <source>Discard</source>
            <translation>Verwerfen</translation>
        </message>
        <message>
            <source>Resume '%1' for the 1 person left?</source>
            <translation>„%1“ für den 1 verbleibenden Empfänger fortsetzen?</translation>
        </message>
        <message>
            <source>Resume '%1' for the %2 people left?</source>
            <translation>„%1“ für die %2 verbleibenden Empfänger fortsetzen?</translation>
        </message>
        <message>
            <source>They get the message the mailing began with.</source>
            <translation>Sie erhalten die Nachricht, mit der der Versand begann.</translation>
        </message>
        <message>
            <source>This journal does not hold its message: they get the message as it is now.</source>
            <translation>Dieses Protokoll enthält seine Nachricht nicht: Sie erhalten die Nachricht, wie sie jetzt ist.</translation>
        </message>
        <message numerus="yes">
            <source>Resumed the mailing "%1": %n left to mail.</source>
            <translation>
                <numerusform>Versand „%1“ fortgesetzt: noch %n Nachricht zu senden.</numerusform>
                <numerusform>Versand „%1“ fortgesetzt: noch %n Nachrichten zu senden.</numerusform>
            </translation>
        </message>
        <message>
            <source>Start a new message for the queued group "%1" (1 person)?</source>
            <translation>Eine neue Nachricht für die vorgemerkte Gruppe „%1“ (1 Empfänger) beginnen?</translation>
        </message>
        <message>
            <source>Start a new message for the queued group "%1" (%2 people)?</source>
            <translation>Eine neue Nachricht für die vorgemerkte Gruppe „%1“ (%2 Empfänger) beginnen?</translation>
        </message>
        <message>
            <source>Keep the Group keeps it queued; Drop the Group empties the queue.</source>
            <translation>„Gruppe behalten“ lässt sie vorgemerkt; „Gruppe entfernen“ leert die Warteschlange.</translation>
        </message>
        <message>
            <source>The subject, the text, the web page and the attachments are removed. Keep the Group keeps it queued; Drop the Group empties the queue.</source>
            <translation>Betreff, Text, Webseite und Anhänge werden entfernt. „Gruppe behalten“ lässt sie vorgemerkt; „Gruppe entfernen“ leert die Warteschlange.</translation>
        </message>
        <message>
            <source>Keep the Group</source>
            <translation>Gruppe behalten</translation>
        </message>
        <message>
            <source>Drop the Group</source>
            <translation>Gruppe entfernen</translation>
        </message>
        <message>
            <source>Discard this message and start a new one?</source>
            <translation>Diese Nachricht verwerfen und eine neue beginnen?</translation>
        </message>
        <message>
            <source>The subject, the text, the web page and the attachments are removed.</source>
            <translation>Betreff, Text, Webseite und Anhänge werden entfernt.</translation>
        </message>
        <message>
            <source>Save as Template</source>
            <translation>Als Vorlage speichern</translation>
        </message>
        <message>
            <source>Vemko templates (%1)</source>
            <translation>Vemko-Vorlagen (%1)</translation>
        </message>
        <message>
            <source>The template could not be saved.</source>
            <translation>Die Vorlage konnte nicht gespeichert werden.</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>The message was saved as the template %1.</source>
            <translation>Die Nachricht wurde als Vorlage %1 gespeichert.</translation>
        </message>
        <message>
            <source>New from Template</source>
            <translation>Neu aus Vorlage</translation>
        </message>
        <message>
            <source>Vemko templates (%1);;All files (*)</source>
            <translation>Vemko-Vorlagen (%1);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>The template could not be opened.</source>
            <translation>Die Vorlage konnte nicht geöffnet werden.</translation>
        </message>
        <message>
            <source>Replace this message with the template?</source>
            <translation>Diese Nachricht durch die Vorlage ersetzen?</translation>
        </message>
        <message>
            <source>The subject, the text, the web page and the attachments are replaced by the template's.</source>
            <translation>Betreff, Text, Webseite und Anhänge werden durch die der Vorlage ersetzt.</translation>
        </message>
        <message>
            <source>Replace</source>
            <translation>Ersetzen</translation>
        </message>
        <message>
            <source>A new message from the template %1.</source>
            <translation>Eine neue Nachricht aus der Vorlage %1.</translation>
        </message>
        <message>
            <source>Export the message for 1 person?</source>
            <translation>Die Nachricht für 1 Person exportieren?</translation>
        </message>
        <message>
            <source>Export the messages for %1 people?</source>
            <translation>Die Nachrichten für %1 Personen exportieren?</translation>
        </message>
        <message>
            <source>Each message is written as Send would compose it, and nothing is sent. A folder gets one .eml file a person; an mbox file holds them all.</source>
            <translation>Jede Nachricht wird so geschrieben, wie Senden sie zusammenstellen würde, und nichts wird gesendet. Ein Ordner erhält eine .eml-Datei je Person; eine mbox-Datei enthält sie alle.</translation>
        </message>
        <message>
            <source>To a Folder…</source>
            <translation>In einen Ordner…</translation>
        </message>
        <message>
            <source>To an mbox File…</source>
            <translation>In eine mbox-Datei…</translation>
        </message>
        <message>
            <source>Export Messages to a Folder</source>
            <translation>Nachrichten in einen Ordner exportieren</translation>
        </message>
        <message>
            <source>Replace 1 file in %1?</source>
            <translation>1 Datei in %1 ersetzen?</translation>
        </message>
        <message>
            <source>Replace %1 files in %2?</source>
            <translation>%1 Dateien in %2 ersetzen?</translation>
        </message>
        <message>
            <source>Files of an earlier export have the names these messages take.</source>
            <translation>Dateien eines früheren Exports tragen die Namen, die diese Nachrichten bekommen.</translation>
        </message>
        <message>
            <source>Export Messages to an mbox File</source>
            <translation>Nachrichten in eine mbox-Datei exportieren</translation>
        </message>
        <message>
            <source>mbox files (*.mbox);;All files (*)</source>
            <translation>mbox-Dateien (*.mbox);;Alle Dateien (*)</translation>
        </message>
        <message>
            <source>Nobody is left in the queue to export a message for.</source>
            <translation>In der Warteschlange ist niemand mehr, für den eine Nachricht exportiert werden könnte.</translation>
        </message>
        <message>
            <source>Nothing was exported: the web page could not be fetched.</source>
            <translation>Nichts wurde exportiert: die Webseite ließ sich nicht laden.</translation>
        </message>
        <message>
            <source>Exporting the messages…</source>
            <translation>Die Nachrichten werden exportiert…</translation>
        </message>
        <message>
            <source>Export Messages</source>
            <translation>Nachrichten exportieren</translation>
        </message>
        <message>
            <source>Exporting message %1 of %2…</source>
            <translation>Nachricht %1 von %2 wird exportiert…</translation>
        </message>
        <message>
            <source>Exporting %1 messages to %2…</source>
            <translation>%1 Nachrichten werden nach %2 exportiert…</translation>
        </message>
        <message>
            <source>Not exported for %1: %2</source>
            <translation>Nicht exportiert für %1: %2</translation>
        </message>
        <message>
            <source>The export stopped: %1</source>
            <translation>Der Export wurde abgebrochen: %1</translation>
        </message>
        <message>
            <source>The export was cancelled; no mbox file was written.</source>
            <translation>Der Export wurde abgebrochen; es wurde keine mbox-Datei geschrieben.</translation>
        </message>
        <message>
            <source>The export was cancelled after %1 messages.</source>
            <translation>Der Export wurde nach %1 Nachrichten abgebrochen.</translation>
        </message>
        <message>
            <source>%1 messages exported to %2; nothing was sent.</source>
            <translation>%1 Nachrichten nach %2 exportiert; nichts wurde gesendet.</translation>
        </message>
        <message>
            <source>%1 people were left out (see the log).</source>
            <translation>%1 Personen wurden ausgelassen (siehe Protokoll).</translation>
        </message>
        <message>
            <source>Select the group in the Contacts window.</source>
            <translation>Wählen Sie die Gruppe im Fenster „Kontakte“ aus.</translation>
        </message>
        <message>
            <source>With "Whole Group" ticked, every member of the group selected in the Contacts window is queued: select one group in the list on the left (All Contacts is no group).</source>
            <translation>Mit angekreuztem „Ganze Gruppe“ wird jedes Mitglied der im Fenster „Kontakte“ gewählten Gruppe vorgemerkt: Wählen Sie links eine Gruppe aus (Alle Kontakte ist keine Gruppe).</translation>
        </message>
        <message>
            <source>Open Recipient List</source>
            <translation>Empfängerliste öffnen</translation>
        </message>
        <message>
            <source>Contacts and lists (*.vcf *.vcard *.csv *.tsv);;Recipient lists (*.csv *.tsv);;vCards (*.vcf *.vcard);;All files (*)</source>
            <translation>Kontakte und Listen (*.vcf *.vcard *.csv *.tsv);;Empfängerlisten (*.csv *.tsv);;vCards (*.vcf *.vcard);;Alle Dateien (*)</translation>
        </message>
        <message numerus="yes">
            <source>The link names %n recipients; only the first is in the address field.</source>
            <translation>
                <numerusform>Der Link nennt %n Empfänger; nur der erste steht im Adressfeld.</numerusform>
                <numerusform>Der Link nennt %n Empfänger; nur der erste steht im Adressfeld.</numerusform>
            </translation>
        </message>
        <message>
            <source>Nobody is left in the queue to send a test for.</source>
            <translation>In der Warteschlange ist niemand mehr, für den ein Test gesendet werden könnte.</translation>
        </message>
        <message>
            <source>added from the sent list</source>
            <translation>aus der Liste der Empfänger hinzugefügt</translation>
        </message>
        <message>
            <source>1 address added to the do-not-mail list.</source>
            <translation>1 Adresse zur Nicht-anschreiben-Liste hinzugefügt.</translation>
        </message>
        <message>
            <source>%1 addresses added to the do-not-mail list.</source>
            <translation>%1 Adressen zur Nicht-anschreiben-Liste hinzugefügt.</translation>
        </message>
    </context>
</TS>
