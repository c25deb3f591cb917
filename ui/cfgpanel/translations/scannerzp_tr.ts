<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr_TR" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Aygıtla bağlantı yok</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Tarayıcının ürün yazılımı sürümünü, tarayıcı sürücüsüyle birlikte gelen sürümle karşılaştırır.&lt;br/&gt;Bu seçenek işaretliyken tarayıcı bilgisayara bağlandığında veya aynı modelden farklı bir tarayıcı bağlandığında, ürün yazılımı sürümünün güncel olmadığını belirten bir bildirim gösterilir.&lt;br/&gt;Ürün yazılımını güncellemek istemiyorsanız, farklı sürümle ilgili bildirim almamak için bu seçeneğin işaretini kaldırın.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Tarayıcının uyku moduna geçmeden önce kaç dakika beklemesini istediğinizi girin</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Uyku modu alanındaki değişiklikleri kaydet</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Varsayılan uyku modu zaman aşımına sıfırla</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Tarayıcının kendini kapatmadan önce kaç dakika beklemesini istediğinizi girin</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Kapanma alanındaki değişiklikleri kaydet</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Varsayılan kapanma zaman aşımına sıfırla</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Bu değer ayarlanamaz</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Bu değer belirlenemez</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Bu değer sıfırlanamaz</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Tarayıcının ürün yazılımı sürümü güncel değilse, tarayıcıyı güncellemek için bu düğmeye tıklayın</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Taranan toplam sayfa sayısını 0&apos;a sıfırla</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Silindirler temizlendikten sonra tarama sayısını 0&apos;a sıfırla</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Silindirler değiştirildikten sonra tarama sayısını 0&apos;a sıfırla</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Silindirlerin temizlenme veya değiştirilme zamanı geldiğinde bildirim göster</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Bu seçenek yalnızca tarayıcı özellikleri pencereleri Windows Denetim Masası&apos;ndan açıldığında değiştirilebilir</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>Bu sayacı sıfırlamak için yönetici ayrıcalıklarına sahip olmanız gerekir</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>Bu değeri ayarlamak için yönetici ayrıcalıklarına sahip olmanız gerekir</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>Tarayıcı ürün yazılımını güncellemek için yönetici ayrıcalıklarına sahip olmanız gerekir</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Bakım anımsatıcısı eşiklerini ayarlamak için Tavro Scan Minder&apos;ı açın</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için Tavro Scan Minder&apos;ı yükleyin</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>Tarayıcı başka bir uygulama tarafından kullanılıyor</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Hata Oluştu</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>Silindirlerin değiştirilmesi gerekiyor</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Silindirleri değiştirdikten sonra, silindir tarama sayısını 0&apos;a sıfırlamak için &quot;Değiştirme&quot; sayacının yanındaki sıfırlama düğmesine tıklayın. Sıfırlama düğmesine tıkladıktan sonra bu ileti artık görüntülenmez.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>Silindirlerin temizlenmesi gerekiyor</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Silindirleri temizledikten sonra, silindir tarama sayısını 0&apos;a sıfırlamak için &quot;Temizleme&quot; sayacının yanındaki sıfırlama düğmesine tıklayın. Sıfırlama düğmesine tıkladıktan sonra bu ileti artık görüntülenmez.</translation>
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
        <translation>inç</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Bu seçenek geçerli ayarlarla kullanılamaz</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Bu seçenek değiştirilemez</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Bu seçenek ayarlanamaz</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Bu seçenek her zaman açıktır</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Bu seçenek her zaman kapalıdır</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Uzun belge&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Aynı anda birden fazla belge beslendiğinde algıla</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;%1&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Çift besleme sensörlerinin hassasiyet düzeyine ince ayar yap</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Uzun belgeyi böl&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için çözünürlüğü ve/veya sayfa uzunluğunu azaltın</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Sayfa uzunluğu 14 inçi aştığında bu seçenek kullanılamaz</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Taranan belgenin bir köşesi katlanmışsa algıla</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Görüntüyü düzelt&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Katlanmış köşe alanının uzunluğunu girin</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Katlanmış köşeleri algıla&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>&quot;Belge boyutu&quot; özel alanındaki değer gerçek belge uzunluğundan küçükse,&lt;br/&gt; taranan sayfa birden fazla görüntüye bölünür.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Uzun belge&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Belgenin fiziksel uzunluğunu girin</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Uzun belgeyi böl&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Kısa belgelerin çıkış tepsisinde kalmasına yardımcı olmak için çıkış silindirlerini yavaşlat</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Belge türünü seçin.&lt;br/&gt;&quot;Narin&quot;, kırılgan belgeleri korumak için belge besleyicinin hızını düşürür.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Kontrol sayfası algılandığında yapılacak işlemi seçin</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Dosya ayırma sayfası algılandığında yapılacak işlemi seçin</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Yama kodu algılandığında yapılacak işlemi seçin</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Kontrol sayfası&quot; seçeneğini kapatın</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Dosya ayırma&quot; seçeneğini kapatın</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için bir yama kodu işlemi seçin</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Yama kodunun, taranan belgenin besleme yönüne göre beklenen yönlendirmesini seçin</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Algılanan yama kodunun, taranan belgenin sol veya üst kenarına göre okunma yönünü seçin.&lt;br/&gt;Hangi kenarın kullanılacağı, seçilen yama kodu yönlendirmesine bağlıdır.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Yama kodu sayfasında neyin siyah, neyin beyaz olduğuna karar vermek için kullanılan orta gri düzeyini ayarlayın.&lt;br/&gt;Yama kodunuz daha koyu bir arka plan üzerindeyse bu değeri düşürün. Yama kodunuz daha açık bir arka plan üzerindeyse bu değeri yükseltin.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>Bu ayarı değiştirmek için yönetici ayrıcalıklarına sahip olmanız gerekir.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Donanım işleme</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Her iki yüz aynı&quot; seçeneğini belirleyin</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Çoklu akış&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Özel renk çıkarma&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Kenar deliklerini doldur&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için Önizleme penceresinde biri dışındaki tüm bölgeleri kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Beyaz düzeyini belgeden al&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için 100 ile 600 arasında bir çözünürlük kullanın</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Kenarları temizle&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Otomatik&quot; seçimini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Arka planı kaldır&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Arka planı yumuşat&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Orijinale göre kırp&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Görüntüyü düzelt&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Görüntüyü döndür&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Boş orijinalleri atla&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Arka yüzü çevir&quot; seçeneğinin işaretini kaldırın</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. Ya da bu seçeneği etkinleştirmek için &quot;Uzun belgeyi böl&quot; seçeneğinin işaretini kaldırın.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. Ya da bu seçeneği etkinleştirmek için çözünürlüğü ve/veya sayfa uzunluğunu azaltın.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Kenar deliklerini doldur&quot; seçeneğinin işaretini kaldırın veya çözünürlüğü artırın</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;Ya da ek bilgi için TWAIN yardım dosyasını açın.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Görüntünün genel açıklığını veya koyuluğunu otomatik olarak ayarlar.&lt;br/&gt;Bu özelliği açmak özel parlaklık, kontrast, gama düzeltmesi, beyaz düzeyi ve siyah düzeyi ayarlarını devre dışı bırakır.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Siyah-Beyaz&quot; seçeneğini belirleyin</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Düz çizgilerin kenarlarını temizle</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Kaldırılacak piksel sayısını seçin</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Kaldırılacak piksellerin rengini seçin</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Çizgileri yumuşat&quot; seçeneğini işaretleyin</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Bu seçeneği etkinleştirmek için &quot;Bit derinliği azaltma&quot; listesinde &quot;Siyah-Beyaz&quot; ve dithering içeren bir eşik seçeneği belirleyin</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Belgenin metin bölgesinin genel açıklığını veya koyuluğunu ayarla</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Tarayıcıyı şimdi düşük güç moduna al</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Tarayıcıyı şimdi düşük güç modundan uyandır</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Sürücü Arayüzü Modülünde Hata</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>&quot;%1&quot; yazı tipi kaynaklardan yüklenemedi</translation>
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
        <translation>Tarayıcı Yapılandırma Paneli</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Ürün yazılımı sürümü:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Seri numarası:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>LLD sürümü:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Sürücü sürümü:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Tarayıcı belleği:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX Megabayt</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Güç ayarları</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Uyku modu:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> dakika</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Kapanma:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>U&amp;yku</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>Uyan&amp;dır</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Taranan toplam sayfa sayısı:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Son silindir bakımından bu yana taramalar:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Temizleme:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Değiştirme:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>Bakım &amp;anımsatıcılarını göster</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>&amp;Ürün yazılımı güncellemesini denetle</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Güncelle</translation>
    </message>
    <message>
        <source>&amp;Launch Tavro Scan Minder</source>
        <translation>Tavro Scan Minder&apos;ı &amp;başlat</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanelHWIP</name>
    <message>
        <source>Automatic color detection</source>
        <translation>Otomatik renk algılama</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Bu seçeneği donanımsal görüntü işlemede etkinleştirmek için işaretleyin</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Bit derinliği azaltma</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Renk çıkarma</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Orijinale göre kırp &amp;&amp; Görüntüyü düzelt</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Benek giderme</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Görüntü vurgulama</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Arka planı kaldır</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Görüntüyü döndür &amp;&amp; Arka yüzü çevir</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Boş orijinalleri atla</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Arka planı yumuşat</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Tarayıcı Belge Paneli</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Çift beslemeyi algıla</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Hassasiyet:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Düşük</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Yüksek</translation>
    </message>
    <message>
        <source>Detect &amp;folded corners</source>
        <translation>&amp;Katlanmış köşeleri algıla</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Uzunluk:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>inç</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>Çıkış hızını &amp;düşür</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>&amp;Belge işleme:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Narin</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>&amp;Uzun belgeyi böl</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Maksimum uzunluk:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>&amp;Yama kodu:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Yok</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Algıla ve dahil et</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Algıla ve hariç tut</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>&amp;Arama yönü:</translation>
    </message>
    <message>
        <source>Horizontal</source>
        <translation>Yatay</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Dikey</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>İleri</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Geri</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>&amp;Eşik:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>Kontrol &amp;sayfası:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>D&amp;osya ayırma:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Dur ve dahil et</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Dur ve hariç tut</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Bu seçeneklerin değerlerini seçmek için yardım&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>Parlaklık ve kontrastı &amp;otomatik ayarla</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>Çizgileri &amp;yumuşat</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Piksel türü:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Siyah</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Beyaz</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Siyah ve beyaz</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Desen:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 nokta</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 nokta</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Metin parlaklığı:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Bu seçeneklerin değerlerini seçmek için yardım&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
