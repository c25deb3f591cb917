<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it_IT" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Nessuna connessione con il dispositivo</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Confronta la versione del firmware dello scanner con la versione inclusa nel driver dello scanner.&lt;br/&gt;Se questa opzione è selezionata e lo scanner viene collegato al computer, o se viene collegato un altro scanner dello stesso modello, verrà visualizzata una notifica che indica che la versione del firmware non è aggiornata.&lt;br/&gt;Deselezionare questa opzione per non ricevere più notifiche sulla versione diversa se non si desidera aggiornare il firmware.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Immettere il numero di minuti che lo scanner deve attendere prima di passare alla modalità di sospensione</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Salva le modifiche apportate al campo della modalità di sospensione</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Ripristina il timeout predefinito della modalità di sospensione</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Immettere il numero di minuti che lo scanner deve attendere prima di spegnersi</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Salva le modifiche apportate al campo dello spegnimento</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Ripristina il timeout predefinito dello spegnimento</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Questo valore non può essere regolato</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Questo valore non può essere impostato</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Questo valore non può essere ripristinato</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Se la versione del firmware dello scanner non è aggiornata, fare clic su questo pulsante per aggiornare lo scanner</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Azzera il numero totale di pagine acquisite</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Azzera il conteggio delle scansioni dopo la pulizia dei rulli</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Azzera il conteggio delle scansioni dopo la sostituzione dei rulli</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Visualizza una notifica quando è necessario pulire o sostituire i rulli</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Questa opzione può essere modificata solo se le proprietà dello scanner vengono aperte dal Pannello di controllo di Windows</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Per azzerare questo contatore sono necessari privilegi di amministratore</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Per regolare questo valore sono necessari privilegi di amministratore</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Per aggiornare il firmware dello scanner sono necessari privilegi di amministratore</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Aprire Tavro Scan Minder per regolare le soglie dei promemoria di manutenzione</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Installare Tavro Scan Minder per abilitare questa opzione</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Lo scanner è in uso da parte di un&apos;altra applicazione</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Si è verificato un errore</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>È necessario sostituire i rulli</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Dopo aver sostituito i rulli, fare clic sul pulsante di azzeramento accanto al contatore &quot;Sostituiti&quot; per azzerare il conteggio delle scansioni dei rulli. Questo messaggio non verrà più visualizzato dopo aver fatto clic sul pulsante di azzeramento.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>È necessario pulire i rulli</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Dopo aver pulito i rulli, fare clic sul pulsante di azzeramento accanto al contatore &quot;Puliti&quot; per azzerare il conteggio delle scansioni dei rulli. Questo messaggio non verrà più visualizzato dopo aver fatto clic sul pulsante di azzeramento.</translation>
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
        <translation>pollici</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Questa opzione non è disponibile con le impostazioni correnti</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Questa opzione non può essere modificata</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Questa opzione non può essere regolata</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Questa opzione è sempre attivata</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Questa opzione è sempre disattivata</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Deselezionare &quot;Documento lungo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Rileva quando vengono alimentati più documenti contemporaneamente</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Selezionare &quot;%1&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Regola con precisione il livello di sensibilità dei sensori di doppia alimentazione</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Deselezionare &quot;Dividi documento lungo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Ridurre la risoluzione e/o la lunghezza della pagina per abilitare questa opzione</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Questa opzione non è disponibile quando la lunghezza della pagina supera 14 pollici</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Rileva quando un documento acquisito ha un angolo piegato</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Selezionare &quot;Raddrizza immagine&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Immettere la lunghezza dell&apos;area dell&apos;angolo piegato</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Selezionare &quot;Rileva angoli piegati&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Se il valore nel campo personalizzato &quot;Dimensioni documento&quot; è inferiore alla lunghezza effettiva del documento,&lt;br/&gt; la pagina acquisita verrà suddivisa in più immagini.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Selezionare &quot;Documento lungo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Immettere la lunghezza fisica del documento</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Selezionare &quot;Dividi documento lungo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Rallenta i rulli di uscita per trattenere i documenti corti nel vassoio di uscita</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Selezionare il tipo di documento.&lt;br/&gt;&quot;Delicato&quot; riduce la velocità dell&apos;alimentatore per proteggere i documenti fragili.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Selezionare l&apos;azione da eseguire quando viene rilevato un foglio di controllo</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Selezionare l&apos;azione da eseguire quando viene rilevato un foglio di separazione file</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Selezionare l&apos;azione da eseguire quando viene rilevato un codice patch</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Deselezionare &quot;Foglio di controllo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Deselezionare &quot;Separazione file&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Selezionare un&apos;azione per il codice patch per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Selezionare l&apos;orientamento previsto del codice patch rispetto alla direzione di alimentazione del documento acquisito</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Selezionare la direzione di lettura del codice patch rilevato, rispetto al bordo sinistro o superiore del documento acquisito.&lt;br/&gt;Il bordo dipende dall&apos;orientamento del codice patch selezionato.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Regola il livello di grigio intermedio che stabilisce cosa è nero e cosa è bianco sul foglio del codice patch.&lt;br/&gt;Ridurre questo valore se il codice patch si trova su uno sfondo più scuro. Aumentare questo valore se il codice patch si trova su uno sfondo più chiaro.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Per modificare questa impostazione sono necessari privilegi di amministratore.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Elaborazione HW</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Selezionare &quot;Lati identici&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Deselezionare &quot;Multi-flusso&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Deselezionare &quot;Eliminazione colore personalizzata&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Deselezionare &quot;Riempi fori sul margine&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Rimuovere tutte le aree tranne una nella finestra di anteprima per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Deselezionare &quot;Inizializza livello del bianco dal documento&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Utilizzare risoluzioni comprese tra 100 e 600 per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Deselezionare &quot;Pulisci bordi&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Deselezionare &quot;Automatico&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Deselezionare &quot;Rimuovi sfondo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Deselezionare &quot;Uniforma sfondo&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Deselezionare &quot;Ritaglia all&apos;originale&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Deselezionare &quot;Raddrizza immagine&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Deselezionare &quot;Ruota immagine&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Deselezionare &quot;Salta originali vuoti&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Deselezionare &quot;Capovolgi retro&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. In alternativa, deselezionare &quot;Dividi documento lungo&quot; per abilitare questa opzione.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. In alternativa, ridurre la risoluzione e/o la lunghezza della pagina per abilitare questa opzione.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Deselezionare &quot;Riempi fori sul margine&quot; o aumentare la risoluzione per abilitare questa opzione</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;In alternativa, aprire il file della Guida TWAIN per ulteriori informazioni.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Regola automaticamente la luminosità complessiva dell&apos;immagine.&lt;br/&gt;Se si attiva questa funzione, vengono disattivati luminosità, contrasto, correzione gamma, livello del bianco e livello del nero personalizzati.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Selezionare &quot;Bianco e nero&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Pulisce i bordi delle linee rette</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Selezionare il numero di pixel da rimuovere</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Selezionare il colore dei pixel da rimuovere</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Selezionare &quot;Uniforma linee&quot; per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Selezionare &quot;Bianco e nero&quot; e una soglia con opzione di retinatura nell&apos;elenco Riduzione profondità di bit per abilitare questa opzione</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Regola la luminosità complessiva dell&apos;area di testo del documento</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Attiva subito il risparmio energetico dello scanner</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Riattiva subito lo scanner dal risparmio energetico</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Errore nel modulo dell&apos;interfaccia del driver</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>Impossibile caricare il tipo di carattere &quot;%1&quot; dalle risorse</translation>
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
        <translation>Pannello di configurazione dello scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versione firmware:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Numero di serie:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versione LLD:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versione driver:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Memoria dello scanner:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX megabyte</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Impostazioni di alimentazione</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Modalità sospensione:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuti</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>S&amp;pegnimento:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Sospendi</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>&amp;Riattiva</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Numero totale di pagine acquisite:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Scansioni da quando i rulli sono stati:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Puliti:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Sostituiti:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>M&amp;ostra promemoria di manutenzione</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Verifica aggiornamenti &amp;firmware</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Aggiorna</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>&amp;Avvia Tavro Scan Minder</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Rilevamento automatico del colore</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Selezionare per abilitare questa opzione nell&apos;elaborazione delle immagini hardware</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Riduzione profondità di bit</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Eliminazione colore</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Ritaglia all&apos;originale &amp;&amp; Raddrizza immagine</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Rimozione puntini</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Enfasi immagine</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Rimuovi sfondo</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Ruota immagine &amp;&amp; Capovolgi retro</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Salta originali vuoti</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Uniforma sfondo</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Pannello documenti dello scanner</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>Rileva &amp;doppia alimentazione</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Sensibilità:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Bassa</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normale</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Alta</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>Rileva &amp;angoli piegati</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Lunghezza:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pollici</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Riduci velocità di uscita</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>&amp;Gestione documenti:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Delicato</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>Div&amp;idi documento lungo</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Lunghezza massima:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>Codice &amp;patch:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Nessuna</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Rileva e includi</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Rileva ed escludi</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>Dir&amp;ezione di ricerca:</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Orizzontale</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Verticale</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Diretta</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Inversa</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>S&amp;oglia:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>Foglio di &amp;controllo:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Separazione &amp;file:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Interrompi e includi</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Interrompi ed escludi</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Aiuto per scegliere i valori di queste opzioni&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>&amp;Regola automaticamente luminosità e contrasto</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Uniforma linee</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Tipo di pixel:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Nero</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Bianco</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Bianco e nero</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Motivo:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 punto</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 punti</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Luminosità del testo:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Aiuto per scegliere i valori di queste opzioni&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
