<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Нет связи с устройством</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Сравнивать версию микропрограммы сканера с версией, входящей в состав драйвера сканера.&lt;br/&gt;Если этот параметр выбран, то при подключении сканера к компьютеру, а также при подключении другого сканера той же модели появится уведомление о том, что версия микропрограммы устарела.&lt;br/&gt;Снимите этот флажок, чтобы больше не получать уведомления о другой версии, если Вы не хотите обновлять микропрограмму.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Введите число минут, по истечении которых сканер перейдет в спящий режим</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Сохранить изменения в поле спящего режима</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Восстановить время перехода в спящий режим по умолчанию</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Введите число минут, по истечении которых сканер выключится</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Сохранить изменения в поле выключения</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Восстановить время выключения по умолчанию</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Это значение нельзя изменить</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Это значение нельзя задать</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Это значение нельзя сбросить</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Если версия микропрограммы сканера устарела, нажмите эту кнопку, чтобы обновить сканер</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Обнулить общее число отсканированных страниц</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Обнулить счетчик сканирований после очистки роликов</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Обнулить счетчик сканирований после замены роликов</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Показывать уведомление, когда пора очистить или заменить ролики</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Этот параметр можно изменить, только если окно свойств сканера открыто из панели управления Windows</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Для сброса этого счетчика требуются права администратора</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Для изменения этого значения требуются права администратора</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Для обновления микропрограммы сканера требуются права администратора</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Откройте Tavro Scan Minder, чтобы настроить пороги напоминаний об обслуживании</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Установите Tavro Scan Minder, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Сканер используется другим приложением</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Произошла ошибка</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>Требуется замена роликов</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>После замены роликов нажмите кнопку сброса рядом со счетчиком «Замены», чтобы обнулить счетчик сканирований роликов. После нажатия кнопки сброса это сообщение больше не будет отображаться.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>Требуется очистка роликов</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>После очистки роликов нажмите кнопку сброса рядом со счетчиком «Очистки», чтобы обнулить счетчик сканирований роликов. После нажатия кнопки сброса это сообщение больше не будет отображаться.</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>см</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>дюйм.</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Этот параметр недоступен при текущих настройках</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Этот параметр нельзя изменить</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Этот параметр нельзя настроить</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Этот параметр всегда включен</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Этот параметр всегда выключен</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Снимите флажок «Длинный документ», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Обнаруживать одновременную подачу нескольких листов</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Установите флажок «%1», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Точная настройка чувствительности датчиков двойной подачи</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Снимите флажок «Разделять длинные документы», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Уменьшите разрешение и/или длину страницы, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Этот параметр недоступен, если длина страницы превышает 14 дюймов</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Обнаруживать загнутые углы сканируемых листов</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Установите флажок «Выравнивание изображения», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Введите длину области загнутого угла</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Установите флажок «Обнаруживать загнутые углы», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Если значение в пользовательском поле «Размер документа» меньше фактической длины документа,&lt;br/&gt; отсканированная страница будет разделена на несколько изображений.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Установите флажок «Длинный документ», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Введите фактическую длину документа</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Установите флажок «Разделять длинные документы», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Замедлять выходные ролики, чтобы короткие листы оставались в выходном лотке</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Выберите тип документов.&lt;br/&gt;Режим «Бережная» снижает скорость устройства подачи, чтобы защитить хрупкие документы.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Выберите действие при обнаружении управляющего листа</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Выберите действие при обнаружении листа-разделителя файлов</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Выберите действие при обнаружении патч-кода</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Отключите «Управляющий лист», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Отключите «Разделение файлов», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Выберите действие для патч-кода, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Выберите ожидаемую ориентацию патч-кода относительно направления подачи сканируемого листа</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Выберите направление чтения обнаруженного патч-кода относительно левого или верхнего края сканируемого листа.&lt;br/&gt;Какой край используется, зависит от выбранной ориентации патч-кода.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Настройте средний уровень серого, по которому на листе с патч-кодом различаются черное и белое.&lt;br/&gt;Уменьшите это значение, если патч-код расположен на более темном фоне. Увеличьте это значение, если патч-код расположен на более светлом фоне.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Для изменения этого параметра требуются права администратора.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Аппаратная обработка</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Выберите «Одинаково для обеих сторон», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Снимите флажок «Мультипоток», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Снимите флажок «Пользовательское исключение цвета», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Снимите флажок «Заполнение отверстий на полях», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Удалите в окне предварительного просмотра все области, кроме одной, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Снимите флажок «Уровень белого по документу», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Используйте разрешение от 100 до 600, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Снимите флажок «Очистка краев», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Отмените выбор «Автоматически», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Снимите флажок «Удаление фона», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Снимите флажок «Сглаживание фона», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Снимите флажок «Обрезка по оригиналу», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Снимите флажок «Выравнивание изображения», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Снимите флажок «Поворот изображения», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Снимите флажок «Пропуск пустых страниц», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Снимите флажок «Переворот обратной стороны», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. Или снимите флажок «Разделять длинные документы», чтобы включить этот параметр.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. Или уменьшите разрешение и/или длину страницы, чтобы включить этот параметр.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Снимите флажок «Заполнение отверстий на полях» или увеличьте разрешение, чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;Или откройте файл справки TWAIN для получения дополнительных сведений.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Автоматически настраивать общую яркость изображения.&lt;br/&gt;При включении этой функции отключаются пользовательские настройки яркости, контрастности, гамма-коррекции, уровня белого и уровня черного.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Выберите «Черно-белое», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Очищать края прямых линий</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Выберите количество удаляемых пикселей</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Выберите цвет удаляемых пикселей</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Установите флажок «Сглаживание линий», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Выберите «Черно-белое» и вариант порога с дизерингом в списке «Уменьшение глубины цвета», чтобы включить этот параметр</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Настройка общей яркости текстовой области документа</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Перевести сканер в режим пониженного энергопотребления</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Вывести сканер из режима пониженного энергопотребления</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Ошибка в модуле интерфейса драйвера</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>Не удалось загрузить шрифт «%1» из ресурсов</translation>
    </message>
    <message>
        <source>in</source>
        <translation>дюйм</translation>
    </message>
    <message>
        <source>px</source>
        <translation>пикс.</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanel</name>
    <message>
        <source>Scanner Config Panel</source>
        <translation>Панель настройки сканера</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Версия микропрограммы:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Серийный номер:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Версия LLD:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Версия драйвера:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Память сканера:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX МБ</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Параметры питания</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Спящий режим:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> мин.</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Выключение:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Сон</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>&amp;Пробуждение</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Всего отсканировано страниц:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Сканирований после последней:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Очистки:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Замены:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>Показывать &amp;напоминания об обслуживании</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Проверять &amp;обновления микропрограммы</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>&amp;Запустить Tavro Scan Minder</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Автоматическое определение цвета</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Установите флажок, чтобы включить эту функцию в аппаратной обработке изображений</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Уменьшение глубины цвета</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Исключение цвета</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Обрезка по оригиналу &amp;&amp; Выравнивание изображения</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Удаление пятен</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Усиление резкости</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Удаление фона</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Поворот изображения &amp;&amp; Переворот обратной стороны</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Пропуск пустых страниц</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Сглаживание фона</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Панель документов сканера</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Обнаруживать двойную подачу</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Чувствительность:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Низкая</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Обычная</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Высокая</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>Обнаруживать &amp;загнутые углы</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Длина:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>дюйм.</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Снижать скорость выдачи</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>О&amp;бработка документов:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Бережная</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>&amp;Разделять длинные документы</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Макс. длина:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>П&amp;атч-код:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Обнаружить и включить</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Обнаружить и исключить</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>&amp;Направление поиска:</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Горизонтально</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Вертикально</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Прямое</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Обратное</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>&amp;Порог:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>&amp;Управляющий лист:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Разделение &amp;файлов:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Остановить и включить</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Остановить и исключить</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Помощь в выборе значений этих параметров&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>&amp;Автоподбор яркости и контрастности</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Сглаживание линий</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Тип пикселей:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Черные</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Белые</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Черные и белые</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Шаблон:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 точка</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 точки</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Яркость текста:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Помощь в выборе значений этих параметров&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
