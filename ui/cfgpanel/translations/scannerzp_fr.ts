<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Aucune connexion avec le périphérique</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Compare la version du firmware du scanner à celle fournie avec le pilote du scanner.&lt;br/&gt;Lorsque le scanner est connecté à l&apos;ordinateur et que cette option est sélectionnée, ou lorsqu&apos;un autre scanner du même modèle est connecté, une notification indique que la version du firmware est obsolète.&lt;br/&gt;Désélectionnez cette option pour ne plus être averti de la différence de version si vous ne souhaitez pas mettre à jour le firmware.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1&#xa0;Mo</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Saisissez le nombre de minutes d&apos;attente du scanner avant son passage en mode veille</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Enregistrer les modifications du champ «&#xa0;Mode veille&#xa0;»</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Rétablir le délai par défaut du mode veille</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Saisissez le nombre de minutes d&apos;attente du scanner avant son extinction</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Enregistrer les modifications du champ «&#xa0;Extinction&#xa0;»</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Rétablir le délai d&apos;extinction par défaut</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Cette valeur ne peut pas être ajustée</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Cette valeur ne peut pas être définie</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Cette valeur ne peut pas être réinitialisée</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Si la version du firmware du scanner est obsolète, cliquez sur ce bouton pour mettre à jour le scanner</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Remettre à 0 le nombre total de pages numérisées</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Remettre à 0 le compteur de numérisations après le nettoyage des rouleaux</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Remettre à 0 le compteur de numérisations après le remplacement des rouleaux</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Afficher une notification lorsqu&apos;il est temps de nettoyer ou de remplacer les rouleaux</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Cette option ne peut être modifiée que si les propriétés du scanner sont ouvertes depuis le Panneau de configuration de Windows</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Vous devez disposer de droits d&apos;administrateur pour réinitialiser ce compteur</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Vous devez disposer de droits d&apos;administrateur pour ajuster cette valeur</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Vous devez disposer de droits d&apos;administrateur pour mettre à jour le firmware du scanner</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Ouvrez Tavro Scan Minder pour ajuster les seuils des rappels d&apos;entretien</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Installez Tavro Scan Minder pour activer cette option</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Le scanner est utilisé par une autre application</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Une erreur s&apos;est produite</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>Les rouleaux doivent être remplacés</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Après avoir remplacé les rouleaux, cliquez sur le bouton de réinitialisation à côté du compteur «&#xa0;Remplacement&#xa0;» pour remettre à 0 le compteur de numérisations des rouleaux. Ce message ne s&apos;affichera plus une fois que vous aurez cliqué sur le bouton de réinitialisation.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>Les rouleaux doivent être nettoyés</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Après avoir nettoyé les rouleaux, cliquez sur le bouton de réinitialisation à côté du compteur «&#xa0;Nettoyage&#xa0;» pour remettre à 0 le compteur de numérisations des rouleaux. Ce message ne s&apos;affichera plus une fois que vous aurez cliqué sur le bouton de réinitialisation.</translation>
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
        <translation>pouces</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Cette option n&apos;est pas disponible avec les paramètres actuels</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Cette option ne peut pas être modifiée</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Cette option ne peut pas être ajustée</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Cette option est toujours activée</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Cette option est toujours désactivée</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Document long&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Détecter l&apos;entraînement simultané de plusieurs feuilles</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;%1&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Affiner le niveau de sensibilité du ou des capteurs de double alimentation</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Fractionner les documents longs&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Diminuez la résolution et/ou la longueur de page pour activer cette option</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Cette option n&apos;est pas disponible lorsque la longueur de page dépasse 14&#xa0;pouces</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Détecter si un coin de la feuille numérisée est plié</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Redresser l&apos;image&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Saisissez la longueur de la zone du coin plié</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Détecter les coins pliés&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Si la valeur du champ personnalisé «&#xa0;Format du document&#xa0;» est inférieure à la longueur réelle du document,&lt;br/&gt; la page numérisée sera répartie sur plusieurs images.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Document long&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Saisissez la longueur réelle du document</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Fractionner les documents longs&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Ralentir les rouleaux de sortie pour aider à maintenir les documents courts dans le bac de sortie</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Sélectionnez le type de document.&lt;br/&gt;«&#xa0;Délicat&#xa0;» réduit la vitesse du chargeur de documents pour protéger les documents fragiles.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Sélectionnez l&apos;action à effectuer lorsqu&apos;une feuille de contrôle est détectée</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Sélectionnez l&apos;action à effectuer lorsqu&apos;une feuille de séparation de fichiers est détectée</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Sélectionnez l&apos;action à effectuer lorsqu&apos;un patch code est détecté</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Feuille de contrôle&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Séparation de fichiers&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Sélectionnez une action de patch code pour activer cette option</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Sélectionnez l&apos;orientation attendue du patch code par rapport au sens d&apos;entraînement du document numérisé</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Sélectionnez le sens de lecture du patch code détecté, par rapport au bord gauche ou supérieur du document numérisé.&lt;br/&gt;Le bord concerné dépend de l&apos;orientation du patch code sélectionnée.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Réglez le niveau de gris médian qui détermine ce qui est noir et ce qui est blanc sur la feuille de patch code.&lt;br/&gt;Diminuez cette valeur si votre patch code figure sur un fond plus sombre. Augmentez cette valeur si votre patch code figure sur un fond plus clair.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Vous devez disposer de droits d&apos;administrateur pour modifier ce paramètre.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Traitement matériel</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Faces identiques&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Multiflux&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Suppression de couleur personnalisée&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Remplir les trous de marge&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Supprimez toutes les zones sauf une dans la fenêtre d&apos;aperçu pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Initialiser le niveau de blanc à partir du document&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Utilisez une résolution comprise entre 100 et 600 pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Nettoyer les bords&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Automatique&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Supprimer l&apos;arrière-plan&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Lisser l&apos;arrière-plan&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Recadrer sur l&apos;original&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Redresser l&apos;image&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Faire pivoter l&apos;image&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Ignorer les originaux vierges&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Désélectionnez «&#xa0;Retourner le verso&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. Ou désélectionnez «&#xa0;Fractionner les documents longs&#xa0;» pour activer cette option.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. Ou diminuez la résolution et/ou la longueur de page pour activer cette option.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Désélectionnez «&#xa0;Remplir les trous de marge&#xa0;» ou augmentez la résolution pour activer cette option</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;Ou ouvrez le fichier d&apos;aide TWAIN pour plus d&apos;informations.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Éclaircit ou assombrit automatiquement l&apos;image dans son ensemble.&lt;br/&gt;L&apos;activation de cette fonction désactive les réglages personnalisés de luminosité, de contraste, de correction gamma, de niveau de blanc et de niveau de noir.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Noir et blanc&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Nettoyer les bords des lignes droites</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Sélectionnez le nombre de pixels à supprimer</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Sélectionnez la couleur des pixels à supprimer</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Sélectionnez «&#xa0;Lisser les lignes&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Sélectionnez «&#xa0;Noir et blanc&#xa0;» et une option de seuil avec tramage dans la liste «&#xa0;Réduction de la profondeur de bits&#xa0;» pour activer cette option</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Éclaircissez ou assombrissez la zone de texte du document dans son ensemble</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Mettre le scanner en veille maintenant</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Sortir le scanner de la veille maintenant</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Erreur dans le module d&apos;interface du pilote</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>Impossible de charger la police «&#xa0;%1&#xa0;» depuis les ressources</translation>
    </message>
    <message>
        <source>in</source>
        <translation>po</translation>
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
        <translation>Panneau de configuration du scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Version du firmware&#xa0;:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Numéro de série&#xa0;:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Version LLD&#xa0;:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Version du pilote&#xa0;:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Mémoire du scanner&#xa0;:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX mégaoctets</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Paramètres d&apos;alimentation</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Mode veille&#xa0;:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minute(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Extinction&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Veille</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>&amp;Réveil</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Nombre total de pages numérisées&#xa0;:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Numérisations depuis le dernier&#xa0;:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Nettoyage&#xa0;:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Remplacement&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>&amp;Afficher les rappels d&apos;entretien</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Rechercher une mise à jour du &amp;firmware</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Mettre à jour</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>&amp;Lancer Tavro Scan Minder</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Détection automatique des couleurs</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Cochez cette option pour l&apos;activer dans le traitement d&apos;image matériel</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Réduction de la profondeur de bits</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Suppression de couleur</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Recadrer sur l&apos;original &amp;&amp; redresser l&apos;image</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Supprimer les taches</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Accentuation de l&apos;image</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Supprimer l&apos;arrière-plan</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Faire pivoter l&apos;image &amp;&amp; retourner le verso</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Ignorer les originaux vierges</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Lisser l&apos;arrière-plan</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Panneau document du scanner</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Détecter les doubles alimentations</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>S&amp;ensibilité&#xa0;:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Faible</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Élevé</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>Détecter les &amp;coins pliés</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Longueur&#xa0;:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pouces</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Réduire la vitesse de sortie</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>&amp;Gestion des documents&#xa0;:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Délicat</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>Fractionner les documents &amp;longs</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Longueur maximale&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>&amp;Patch code&#xa0;:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Détecter et inclure</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Détecter et exclure</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>&amp;Sens de recherche&#xa0;:</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Avant</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Arrière</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>Se&amp;uil&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>&amp;Feuille de contrôle&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Sép&amp;aration de fichiers&#xa0;:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Arrêter et inclure</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Arrêter et exclure</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Aide au choix des valeurs de ces options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>Luminosité et contraste &amp;automatiques</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Lisser les lignes</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Type de pixel&#xa0;:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Noir</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanc</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Noir &amp; blanc</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Motif&#xa0;:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1&#xa0;point</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2&#xa0;points</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Luminosité du texte&#xa0;:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Aide au choix des valeurs de ces options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
