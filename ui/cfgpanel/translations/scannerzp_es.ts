<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>No hay conexión con el dispositivo</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Compruebe la versión del firmware del escáner con la versión incluida en el controlador del escáner.&lt;br/&gt;Si esta opción está seleccionada y el escáner se conecta al equipo, o si se conecta otro escáner del mismo modelo, aparecerá una notificación que indica que la versión del firmware está desactualizada.&lt;br/&gt;Desmarque esta opción para dejar de recibir avisos sobre la versión distinta si no desea actualizar el firmware.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Introduzca el número de minutos que el escáner debe esperar antes de pasar al modo de suspensión</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Guardar los cambios del campo de modo de suspensión</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Restablecer el tiempo de espera predeterminado del modo de suspensión</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Introduzca el número de minutos que el escáner debe esperar antes de apagarse</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Guardar los cambios del campo de apagado</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Restablecer el tiempo de espera predeterminado del apagado</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Este valor no se puede ajustar</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Este valor no se puede establecer</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Este valor no se puede restablecer</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Si la versión del firmware del escáner está desactualizada, haga clic en este botón para actualizar el escáner</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Restablecer a 0 el número total de páginas escaneadas</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Restablecer a 0 el recuento de escaneos después de limpiar los rodillos</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Restablecer a 0 el recuento de escaneos después de sustituir los rodillos</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Mostrar una notificación cuando sea necesario limpiar o sustituir los rodillos</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Esta opción solo se puede cambiar si las propiedades del escáner se abren desde el Panel de control de Windows</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Necesita privilegios de administrador para restablecer este contador</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Necesita privilegios de administrador para ajustar este valor</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Necesita privilegios de administrador para actualizar el firmware del escáner</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Abra Tavro Scan Minder para ajustar los umbrales de los recordatorios de mantenimiento</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Instale Tavro Scan Minder para habilitar esta opción</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Otra aplicación está utilizando el escáner</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Se ha producido un error</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>Es necesario sustituir los rodillos</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Después de sustituir los rodillos, haga clic en el botón de restablecimiento situado junto al contador &quot;Sustituidos&quot; para restablecer a 0 el recuento de escaneos de los rodillos. Este mensaje dejará de mostrarse después de hacer clic en el botón de restablecimiento.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>Es necesario limpiar los rodillos</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Después de limpiar los rodillos, haga clic en el botón de restablecimiento situado junto al contador &quot;Limpiados&quot; para restablecer a 0 el recuento de escaneos de los rodillos. Este mensaje dejará de mostrarse después de hacer clic en el botón de restablecimiento.</translation>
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
        <translation>pulgadas</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Esta opción no está disponible con la configuración actual</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Esta opción no se puede cambiar</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Esta opción no se puede ajustar</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Esta opción está siempre activada</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Esta opción está siempre desactivada</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Desmarque &quot;Documento largo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Detectar cuando se introduce más de un documento a la vez</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Seleccione &quot;%1&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Ajustar con precisión el nivel de sensibilidad de los sensores de alimentación doble</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Desmarque &quot;Dividir documento largo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Reduzca la resolución o la longitud de página para habilitar esta opción</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Esta opción no está disponible si la longitud de página supera las 14 pulgadas</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Detectar cuando un documento escaneado tiene una esquina doblada</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Seleccione &quot;Enderezar imagen&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Introduzca la longitud de la zona de la esquina doblada</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Seleccione &quot;Detectar esquinas dobladas&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Si el valor del campo personalizado &quot;Tamaño del documento&quot; es inferior a la longitud real del documento,&lt;br/&gt; la página escaneada se dividirá en varias imágenes.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Seleccione &quot;Documento largo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Introduzca la longitud física del documento</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Seleccione &quot;Dividir documento largo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Reducir la velocidad de los rodillos de salida para que los documentos cortos permanezcan en la bandeja de salida</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Seleccione el tipo de documento.&lt;br/&gt;&quot;Delicado&quot; reduce la velocidad del alimentador para proteger los documentos frágiles.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Seleccione la acción que se realizará al detectar una hoja de control</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Seleccione la acción que se realizará al detectar una hoja de separación de archivos</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Seleccione la acción que se realizará al detectar un código de parche</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Desmarque &quot;Hoja de control&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Desmarque &quot;Separación de archivos&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Seleccione una acción de código de parche para habilitar esta opción</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Seleccione la orientación prevista del código de parche respecto a la dirección de alimentación del documento escaneado</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Seleccione la dirección de lectura del código de parche detectado, respecto al borde izquierdo o superior del documento escaneado.&lt;br/&gt;El borde depende de la orientación del código de parche seleccionada.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Ajuste el nivel de gris intermedio que decide qué es negro y qué es blanco en la hoja de código de parche.&lt;br/&gt;Reduzca este valor si el código de parche aparece sobre un fondo más oscuro. Aumente este valor si el código de parche aparece sobre un fondo más claro.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Necesita privilegios de administrador para cambiar esta configuración.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Procesado HW</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Seleccione &quot;Caras idénticas&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Desmarque &quot;Multiflujo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Desmarque &quot;Eliminación de color personalizada&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Desmarque &quot;Rellenar orificios del margen&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Elimine todas las regiones excepto una en la ventana de vista previa para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Desmarque &quot;Inicializar nivel de blanco desde documento&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Utilice resoluciones entre 100 y 600 para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Desmarque &quot;Limpiar bordes&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Desmarque &quot;Automático&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Desmarque &quot;Eliminar fondo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Desmarque &quot;Suavizar fondo&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Desmarque &quot;Recortar al original&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Desmarque &quot;Enderezar imagen&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Desmarque &quot;Girar imagen&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Desmarque &quot;Omitir originales en blanco&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Desmarque &quot;Voltear reverso&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. O bien desmarque &quot;Dividir documento largo&quot; para habilitar esta opción.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. O bien reduzca la resolución o la longitud de página para habilitar esta opción.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Desmarque &quot;Rellenar orificios del margen&quot; o aumente la resolución para habilitar esta opción</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;O bien abra el archivo de ayuda de TWAIN para obtener más información.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Ajustar automáticamente la claridad u oscuridad general de la imagen.&lt;br/&gt;Al activar esta función se desactivan el brillo, el contraste, la corrección gamma, el nivel de blanco y el nivel de negro personalizados.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Seleccione &quot;Blanco y negro&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Limpiar los bordes de las líneas rectas</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Seleccione el número de píxeles que se eliminarán</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Seleccione el color de los píxeles que se eliminarán</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Seleccione &quot;Suavizar líneas&quot; para habilitar esta opción</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Seleccione &quot;Blanco y negro&quot; y un umbral con opción de tramado en la lista Reducción de profundidad de bits para habilitar esta opción</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Ajustar la claridad u oscuridad general de la zona de texto del documento</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Poner el escáner en bajo consumo ahora</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Reactivar el escáner del bajo consumo ahora</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Error en el módulo de interfaz del controlador</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>No se puede cargar la fuente &quot;%1&quot; desde los recursos</translation>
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
        <translation>Panel de configuración del escáner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versión del firmware:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Número de serie:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versión de LLD:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versión del controlador:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Memoria del escáner:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX megabytes</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Configuración de energía</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Modo de suspensión:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuto(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Apagado:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Suspender</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>&amp;Reactivar</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Número total de páginas escaneadas:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Escaneos desde que los rodillos fueron:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Limpiados:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Sustituidos:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>M&amp;ostrar recordatorios de mantenimiento</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Buscar actualización de &amp;firmware</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Actualizar</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>&amp;Iniciar Tavro Scan Minder</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Detección automática de color</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Seleccione esta opción para habilitarla en el procesamiento de imagen por hardware</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Reducción de profundidad de bits</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Eliminación de color</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Recortar al original &amp;&amp; Enderezar imagen</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Eliminar motas</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Realce de imagen</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Eliminar fondo</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Girar imagen &amp;&amp; Voltear reverso</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Omitir originales en blanco</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Suavizar fondo</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Panel de documentos del escáner</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Detectar alimentación doble</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Sensibilidad:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Baja</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Alta</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>Detectar &amp;esquinas dobladas</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Longitud:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>pulgadas</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Reducir velocidad de salida</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>&amp;Manipulación de documentos:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Delicado</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>D&amp;ividir documento largo</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Longitud máxima:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>Código de &amp;parche:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Ninguna</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Detectar e incluir</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Detectar y excluir</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>Dirección de &amp;búsqueda:</translation>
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
        <translation>Directa</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Inversa</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>&amp;Umbral:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>&amp;Hoja de control:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Separación de &amp;archivos:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Detener e incluir</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Detener y excluir</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Ayuda para elegir los valores de estas opciones&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>&amp;Ajustar automáticamente brillo y contraste</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Suavizar líneas</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Tipo de píxel:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Negro</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Blanco</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Blanco y negro</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Patrón:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 punto</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 puntos</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Brillo del texto:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Ayuda para elegir los valores de estas opciones&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
