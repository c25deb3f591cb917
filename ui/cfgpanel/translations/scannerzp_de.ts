<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Keine Verbindung zum Gerät</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Vergleicht die Firmware-Version des Scanners mit der Version, die dem Scannertreiber beiliegt.&lt;br/&gt;Wenn der Scanner an den Computer angeschlossen und diese Option ausgewählt ist oder wenn ein anderer Scanner desselben Modells angeschlossen wird, weist eine Benachrichtigung darauf hin, dass die Firmware-Version veraltet ist.&lt;br/&gt;Deaktivieren Sie diese Option, wenn Sie die Firmware nicht aktualisieren möchten und nicht mehr auf die abweichende Version hingewiesen werden wollen.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Geben Sie ein, wie viele Minuten der Scanner warten soll, bevor er in den Energiesparmodus wechselt</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Änderungen im Feld „Energiesparmodus“ speichern</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Standardwartezeit für den Energiesparmodus wiederherstellen</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Geben Sie ein, wie viele Minuten der Scanner warten soll, bevor er sich ausschaltet</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Änderungen im Feld „Ausschalten“ speichern</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Standardwartezeit für das Ausschalten wiederherstellen</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Dieser Wert kann nicht angepasst werden</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Dieser Wert kann nicht festgelegt werden</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Dieser Wert kann nicht zurückgesetzt werden</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Wenn die Firmware-Version des Scanners veraltet ist, klicken Sie auf diese Schaltfläche, um den Scanner zu aktualisieren</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Gesamtzahl der gescannten Seiten auf 0 zurücksetzen</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Scanzähler nach dem Reinigen der Walzen auf 0 zurücksetzen</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Scanzähler nach dem Austausch der Walzen auf 0 zurücksetzen</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Benachrichtigung anzeigen, wenn die Walzen gereinigt oder ausgetauscht werden müssen</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Diese Option kann nur geändert werden, wenn die Scannereigenschaften über die Windows-Systemsteuerung geöffnet werden</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Zum Zurücksetzen dieses Zählers benötigen Sie Administratorrechte</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Zum Anpassen dieses Werts benötigen Sie Administratorrechte</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Zum Aktualisieren der Scanner-Firmware benötigen Sie Administratorrechte</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Öffnen Sie Tavro Scan Minder, um die Schwellenwerte der Wartungserinnerungen anzupassen</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Installieren Sie Tavro Scan Minder, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Der Scanner wird von einer anderen Anwendung verwendet</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Fehler aufgetreten</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>Die Walzen müssen ausgetauscht werden</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Klicken Sie nach dem Austausch der Walzen auf die Schaltfläche zum Zurücksetzen neben dem Zähler „Austausch“, um den Scanzähler der Walzen auf 0 zurückzusetzen. Nachdem Sie auf diese Schaltfläche geklickt haben, wird diese Meldung nicht mehr angezeigt.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>Die Walzen müssen gereinigt werden</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Klicken Sie nach dem Reinigen der Walzen auf die Schaltfläche zum Zurücksetzen neben dem Zähler „Reinigung“, um den Scanzähler der Walzen auf 0 zurückzusetzen. Nachdem Sie auf diese Schaltfläche geklickt haben, wird diese Meldung nicht mehr angezeigt.</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Diese Option ist mit den aktuellen Einstellungen nicht verfügbar</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Diese Option kann nicht geändert werden</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Diese Option kann nicht angepasst werden</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Diese Option ist immer aktiviert</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Diese Option ist immer deaktiviert</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Langes Dokument“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Erkennen, wenn mehr als ein Blatt gleichzeitig eingezogen wird</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Wählen Sie „%1“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Empfindlichkeitsstufe der Doppeleinzugssensoren feinabstimmen</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Langes Dokument teilen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Verringern Sie die Auflösung und/oder die Seitenlänge, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Diese Option ist nicht verfügbar, wenn die Seitenlänge 14 Zoll überschreitet</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Erkennen, wenn ein gescanntes Blatt eine umgeknickte Ecke hat</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Wählen Sie „Bild begradigen“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Geben Sie die Länge des umgeknickten Eckbereichs ein</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Wählen Sie „Umgeknickte Ecken erkennen“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Wenn der Wert im benutzerdefinierten Feld „Dokumentgröße“ kleiner als die tatsächliche Dokumentlänge ist,&lt;br/&gt; wird die gescannte Seite auf mehrere Bilder aufgeteilt.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Wählen Sie „Langes Dokument“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Geben Sie die tatsächliche Dokumentlänge ein</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Wählen Sie „Langes Dokument teilen“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Auswurfwalzen verlangsamen, damit kurze Blätter im Ausgabefach bleiben</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Wählen Sie den Dokumenttyp aus.&lt;br/&gt;„Schonend“ verringert die Geschwindigkeit des Dokumenteinzugs, um empfindliche Dokumente zu schützen.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Wählen Sie die Aktion aus, die beim Erkennen eines Steuerblatts ausgeführt wird</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Wählen Sie die Aktion aus, die beim Erkennen eines Dateitrennblatts ausgeführt wird</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Wählen Sie die Aktion aus, die beim Erkennen eines Patchcodes ausgeführt wird</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Steuerblatt“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Dateitrennung“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Wählen Sie eine Patchcode-Aktion aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Wählen Sie die erwartete Ausrichtung des Patchcodes relativ zur Einzugsrichtung des gescannten Blatts aus</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Wählen Sie die Leserichtung des erkannten Patchcodes relativ zur linken oder oberen Kante des gescannten Blatts aus.&lt;br/&gt;Welche Kante gilt, hängt von der gewählten Ausrichtung des Patchcodes ab.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Passen Sie den mittleren Graupegel an, nach dem auf dem Patchcode-Blatt zwischen Schwarz und Weiß unterschieden wird.&lt;br/&gt;Verringern Sie diesen Wert, wenn sich der Patchcode auf einem dunkleren Hintergrund befindet. Erhöhen Sie diesen Wert, wenn sich der Patchcode auf einem helleren Hintergrund befindet.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Zum Ändern dieser Einstellung benötigen Sie Administratorrechte.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>HW-Bildverarbeitung</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Wählen Sie „Seiten identisch“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Multistream“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Benutzerdefinierte Farbausblendung“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Randlöcher füllen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Entfernen Sie im Vorschaufenster alle Bereiche bis auf einen, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Weißpegel aus Dokument ermitteln“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Verwenden Sie eine Auflösung zwischen 100 und 600, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Ränder bereinigen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Automatisch“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Hintergrund entfernen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Hintergrund glätten“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Auf Original zuschneiden“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Bild begradigen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Bild drehen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Leere Vorlagen überspringen“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Deaktivieren Sie „Rückseite wenden“, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. Oder deaktivieren Sie „Langes Dokument teilen“, um diese Option zu aktivieren.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. Oder verringern Sie die Auflösung und/oder die Seitenlänge, um diese Option zu aktivieren.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Deaktivieren Sie „Randlöcher füllen“ oder erhöhen Sie die Auflösung, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;Oder öffnen Sie die TWAIN-Hilfedatei, um weitere Informationen zu erhalten.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Passt automatisch an, wie hell oder dunkel das Bild insgesamt ist.&lt;br/&gt;Wenn diese Funktion aktiviert ist, sind benutzerdefinierte Werte für Helligkeit, Kontrast, Gammakorrektur, Weißpegel und Schwarzpegel deaktiviert.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Wählen Sie „Schwarzweiß“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Kanten gerader Linien bereinigen</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Wählen Sie die Anzahl der zu entfernenden Pixel aus</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Wählen Sie die Farbe der zu entfernenden Pixel aus</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Wählen Sie „Linien glätten“ aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Wählen Sie „Schwarzweiß“ und in der Liste „Bittiefenreduzierung“ eine Schwellenwert-Option mit Dithering aus, um diese Option zu aktivieren</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Passen Sie an, wie hell oder dunkel der Textbereich des Dokuments insgesamt ist</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Scanner jetzt in den Energiesparmodus versetzen</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Scanner jetzt aus dem Energiesparmodus aufwecken</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Fehler im UI-Modul des Treibers</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>Die Schriftart „%1“ konnte nicht aus den Ressourcen geladen werden</translation>
    </message>
    <message>
        <source>in</source>
        <translation>in</translation>
    </message>
    <message>
        <source>px</source>
        <translation>px</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Scanner-Konfiguration</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Firmware-Version:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Seriennummer:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD-Version:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Treiberversion:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Scannerspeicher:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX Megabyte</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Energieeinstellungen</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Energiesparmodus:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> Minute(n)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Ausschalten:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Sparmodus</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>A&amp;ufwecken</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Gesamtzahl gescannter Seiten:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Scans seit letzter Walzenwartung:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Reinigung:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Austausch:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>&amp;Wartungserinnerungen anzeigen</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Auf &amp;Firmware-Update prüfen</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>&amp;Tavro Scan Minder starten</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Automatische Farberkennung</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Wählen Sie diese Option aus, um sie in der Hardware-Bildverarbeitung zu aktivieren</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Bittiefenreduzierung</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Farbausblendung</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Auf Original zuschneiden &amp;&amp; Bild begradigen</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Flecken entfernen</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Bildhervorhebung</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Hintergrund entfernen</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Bild drehen &amp;&amp; Rückseite wenden</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Leere Vorlagen überspringen</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Hintergrund glätten</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Scanner-Dokumenteinstellungen</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Doppeleinzug erkennen</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Empfindlichkeit:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>&amp;Umgeknickte Ecken erkennen</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Länge:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>Zoll</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Auswurf verlangsamen</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>Dokument&amp;behandlung:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Schonend</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>&amp;Langes Dokument teilen</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Maximale Länge:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>&amp;Patchcode:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Erkennen und einschließen</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Erkennen und ausschließen</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>Such&amp;richtung:</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertikal</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Rückwärts</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>Sc&amp;hwellenwert:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>&amp;Steuerblatt:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Datei&amp;trennung:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Anhalten und einschließen</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Anhalten und ausschließen</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Hilfe bei der Wahl der Werte für diese Optionen&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>Helligkeit und Kontrast &amp;automatisch anpassen</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Linien glätten</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Pixeltyp:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Weiß</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Schwarz &amp; Weiß</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Muster:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 Punkt</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 Punkte</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Texthelligkeit:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Hilfe bei der Wahl der Werte für diese Optionen&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
