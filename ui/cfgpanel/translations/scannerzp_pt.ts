<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en_US">
<context>
    <name>NHScannerQTModule</name>
    <message>
        <source>No connection with device</source>
        <translation>Sem ligação ao dispositivo</translation>
    </message>
    <message>
        <source>Check the scanner’s firmware version against the version included with the scanner driver.&lt;br/&gt;When the scanner is connected to the computer and this option is selected, or when a different scanner of the same model is connected, a notification will show in indicating that the firmware version is out of date.&lt;br/&gt;Deselect this option to stop being notified of the different version if you do not want to update the firmware.</source>
        <translation>Compara a versão do firmware do scanner com a versão incluída no controlador do scanner.&lt;br/&gt;Se esta opção estiver selecionada e o scanner for ligado ao computador, ou se for ligado outro scanner do mesmo modelo, será apresentada uma notificação a indicar que a versão do firmware está desatualizada.&lt;br/&gt;Desmarque esta opção para deixar de ser notificado da versão diferente, caso não pretenda atualizar o firmware.</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it goes into sleep mode</source>
        <translation>Introduza o número de minutos que o scanner deve aguardar antes de entrar no modo de suspensão</translation>
    </message>
    <message>
        <source>Save any changes in the sleep mode field</source>
        <translation>Guardar as alterações no campo do modo de suspensão</translation>
    </message>
    <message>
        <source>Reset to the default sleep mode timeout</source>
        <translation>Repor o tempo limite predefinido do modo de suspensão</translation>
    </message>
    <message>
        <source>Input the number of minutes you want the scanner to wait before it turns itself off</source>
        <translation>Introduza o número de minutos que o scanner deve aguardar antes de se desligar</translation>
    </message>
    <message>
        <source>Save any changes in the power off field</source>
        <translation>Guardar as alterações no campo de desligar</translation>
    </message>
    <message>
        <source>Reset to the default power off timeout</source>
        <translation>Repor o tempo limite predefinido para desligar</translation>
    </message>
    <message>
        <source>This value cannot be adjusted</source>
        <translation>Não é possível ajustar este valor</translation>
    </message>
    <message>
        <source>This value cannot be set</source>
        <translation>Não é possível definir este valor</translation>
    </message>
    <message>
        <source>This value cannot be reset</source>
        <translation>Não é possível repor este valor</translation>
    </message>
    <message>
        <source>If the scanner&apos;s firmware version is out of date, click this button to update the scanner</source>
        <translation>Se a versão do firmware do scanner estiver desatualizada, clique neste botão para atualizar o scanner</translation>
    </message>
    <message>
        <source>Reset the total number of pages scanned back to 0</source>
        <translation>Repor a 0 o número total de páginas digitalizadas</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been cleaned</source>
        <translation>Repor a 0 a contagem de digitalizações depois de limpar os rolos</translation>
    </message>
    <message>
        <source>Reset the scan count back to 0 after the rollers have been replaced</source>
        <translation>Repor a 0 a contagem de digitalizações depois de substituir os rolos</translation>
    </message>
    <message>
        <source>Display a notification when it is time to clean or replace the rollers</source>
        <translation>Apresentar uma notificação quando for necessário limpar ou substituir os rolos</translation>
    </message>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel</source>
        <translation>Esta opção só pode ser alterada se as propriedades do scanner forem abertas a partir do Painel de Controlo do Windows</translation>
    </message>
    <message>
        <source>You need administrative privileges to reset this counter</source>
        <translation>São necessários privilégios de administrador para repor este contador</translation>
    </message>
    <message>
        <source>You need administrative privileges to adjust this value</source>
        <translation>São necessários privilégios de administrador para ajustar este valor</translation>
    </message>
    <message>
        <source>You need administrative privileges to update scanner firmware</source>
        <translation>São necessários privilégios de administrador para atualizar o firmware do scanner</translation>
    </message>
    <message>
        <source>Open the Tavro Scan Minder to adjust the maintenance reminder thresholds</source>
        <translation>Abra o Tavro Scan Minder para ajustar os limites dos lembretes de manutenção</translation>
    </message>
    <message>
        <source>Install the Tavro Scan Minder to enable this option</source>
        <translation>Instale o Tavro Scan Minder para ativar esta opção</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>O scanner está a ser utilizado por outra aplicação</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Ocorreu um erro</translation>
    </message>
    <message>
        <source>The rollers need to be replaced</source>
        <translation>É necessário substituir os rolos</translation>
    </message>
    <message>
        <source>After you have replaced the rollers, click the reset button next to the &quot;Replaced&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Depois de substituir os rolos, clique no botão de reposição junto ao contador &quot;Substituídos&quot; para repor a 0 a contagem de digitalizações dos rolos. Esta mensagem deixará de ser apresentada depois de clicar no botão de reposição.</translation>
    </message>
    <message>
        <source>The rollers need to be cleaned</source>
        <translation>É necessário limpar os rolos</translation>
    </message>
    <message>
        <source>After you have cleaned the rollers, click the reset button next to the &quot;Cleaned&quot; counter to reset the roller scan count back to 0. This message will no longer be displayed after you click the reset button.</source>
        <translation>Depois de limpar os rolos, clique no botão de reposição junto ao contador &quot;Limpos&quot; para repor a 0 a contagem de digitalizações dos rolos. Esta mensagem deixará de ser apresentada depois de clicar no botão de reposição.</translation>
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
        <translation>polegadas</translation>
    </message>
    <message>
        <source>This option is not available with the current settings</source>
        <translation>Esta opção não está disponível com as definições atuais</translation>
    </message>
    <message>
        <source>This option cannot be changed</source>
        <translation>Não é possível alterar esta opção</translation>
    </message>
    <message>
        <source>This option cannot be adjusted</source>
        <translation>Não é possível ajustar esta opção</translation>
    </message>
    <message>
        <source>This option is always turned on</source>
        <translation>Esta opção está sempre ativada</translation>
    </message>
    <message>
        <source>This option is always turned off</source>
        <translation>Esta opção está sempre desativada</translation>
    </message>
    <message>
        <source>Deselect &quot;Long document&quot; to enable this option</source>
        <translation>Desmarque &quot;Documento longo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Detect when more than one item is being fed through at a single time</source>
        <translation>Detetar quando é alimentado mais de um documento em simultâneo</translation>
    </message>
    <message>
        <source>Select &quot;%1&quot; to enable this option</source>
        <translation>Selecione &quot;%1&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Fine-tune the sensitivity level for the double-feed sensor(s)</source>
        <translation>Ajustar com precisão o nível de sensibilidade dos sensores de alimentação dupla</translation>
    </message>
    <message>
        <source>Deselect &quot;Split long document&quot; to enable this option</source>
        <translation>Desmarque &quot;Dividir documento longo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Decrease the resolution and/or the page length to enable this option</source>
        <translation>Reduza a resolução e/ou o comprimento da página para ativar esta opção</translation>
    </message>
    <message>
        <source>This option is not available when the page length exceeds 14 inches</source>
        <translation>Esta opção não está disponível quando o comprimento da página excede 14 polegadas</translation>
    </message>
    <message>
        <source>Detect when an item being scanned has a corner folded down</source>
        <translation>Detetar quando um documento digitalizado tem um canto dobrado</translation>
    </message>
    <message>
        <source>Select &quot;Straighten image&quot; to enable this option</source>
        <translation>Selecione &quot;Endireitar imagem&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Input the length of the folded corner area</source>
        <translation>Introduza o comprimento da área do canto dobrado</translation>
    </message>
    <message>
        <source>Select &quot;Detect folded corners&quot; to enable this option</source>
        <translation>Selecione &quot;Detetar cantos dobrados&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>If the value in the &quot;Document size&quot; custom field is less than the actual document length,&lt;br/&gt; the scanned page will be split across multiple images.</source>
        <translation>Se o valor no campo personalizado &quot;Tamanho do documento&quot; for inferior ao comprimento real do documento,&lt;br/&gt; a página digitalizada será dividida em várias imagens.</translation>
    </message>
    <message>
        <source>Select &quot;Long document&quot; to enable this option</source>
        <translation>Selecione &quot;Documento longo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Input the physical document length</source>
        <translation>Introduza o comprimento físico do documento</translation>
    </message>
    <message>
        <source>Select &quot;Split long document&quot; to enable this option</source>
        <translation>Selecione &quot;Dividir documento longo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Slow the exit rollers to help keep short items in the output tray</source>
        <translation>Abrandar os rolos de saída para ajudar a manter os documentos curtos no tabuleiro de saída</translation>
    </message>
    <message>
        <source>Select the document type.&lt;br/&gt;&quot;Delicate&quot; will reduce the document feeder speed to protect fragile documents.</source>
        <translation>Selecione o tipo de documento.&lt;br/&gt;&quot;Delicado&quot; reduz a velocidade do alimentador para proteger documentos frágeis.</translation>
    </message>
    <message>
        <source>Select the action to perform when a control sheet is detected</source>
        <translation>Selecione a ação a executar quando for detetada uma folha de controlo</translation>
    </message>
    <message>
        <source>Select the action to perform when a file separation sheet is detected</source>
        <translation>Selecione a ação a executar quando for detetada uma folha de separação de ficheiros</translation>
    </message>
    <message>
        <source>Select the action to perform when a patch code is detected</source>
        <translation>Selecione a ação a executar quando for detetado um código patch</translation>
    </message>
    <message>
        <source>Deselect &quot;Control sheet&quot; to enable this option</source>
        <translation>Desmarque &quot;Folha de controlo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;File separation&quot; to enable this option</source>
        <translation>Desmarque &quot;Separação de ficheiros&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Select a patch code action to enable this option</source>
        <translation>Selecione uma ação de código patch para ativar esta opção</translation>
    </message>
    <message>
        <source>Select the expected orientation of the patch code relative to the feed direction of the scanned item</source>
        <translation>Selecione a orientação esperada do código patch em relação à direção de alimentação do documento digitalizado</translation>
    </message>
    <message>
        <source>Select the direction to read the detected patch code, relative to left or top edge of the scanned item.&lt;br/&gt;Which edge depends on the selected patch code orientation.</source>
        <translation>Selecione a direção de leitura do código patch detetado, em relação à margem esquerda ou superior do documento digitalizado.&lt;br/&gt;A margem depende da orientação do código patch selecionada.</translation>
    </message>
    <message>
        <source>Adjust the midpoint gray level for deciding what is black and what is white on the patch code sheet.&lt;br/&gt;Lower this value if your patch code appears on a darker background. Raise this value if your patch code appears on a lighter background.</source>
        <translation>Ajuste o nível de cinzento intermédio que determina o que é preto e o que é branco na folha do código patch.&lt;br/&gt;Diminua este valor se o código patch estiver sobre um fundo mais escuro. Aumente este valor se o código patch estiver sobre um fundo mais claro.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>São necessários privilégios de administrador para alterar esta definição.</translation>
    </message>
    <message>
        <source>HW IP</source>
        <translation>Processamento HW</translation>
    </message>
    <message>
        <source>Select &quot;Sides identical&quot; to enable this option</source>
        <translation>Selecione &quot;Lados idênticos&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Multi-stream&quot; to enable this option</source>
        <translation>Desmarque &quot;Multifluxo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Custom color dropout&quot; to enable this option</source>
        <translation>Desmarque &quot;Eliminação de cor personalizada&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; to enable this option</source>
        <translation>Desmarque &quot;Preencher furos da margem&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Remove all but one region in the Preview window to enable this option</source>
        <translation>Remova todas as regiões exceto uma na janela de pré-visualização para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Initialize white level from document&quot; to enable this option</source>
        <translation>Desmarque &quot;Inicializar nível de branco a partir do documento&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Use resolutions between 100 and 600 to enable this option</source>
        <translation>Utilize resoluções entre 100 e 600 para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Clean up edges&quot; to enable this option</source>
        <translation>Desmarque &quot;Limpar contornos&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Automatic&quot; to enable this option</source>
        <translation>Desmarque &quot;Automático&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Remove background&quot; to enable this option</source>
        <translation>Desmarque &quot;Remover fundo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Smooth background&quot; to enable this option</source>
        <translation>Desmarque &quot;Suavizar fundo&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Crop to original&quot; to enable this option</source>
        <translation>Desmarque &quot;Recortar ao original&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Straighten image&quot; to enable this option</source>
        <translation>Desmarque &quot;Endireitar imagem&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Rotate image&quot; to enable this option</source>
        <translation>Desmarque &quot;Rodar imagem&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Skip blank originals&quot; to enable this option</source>
        <translation>Desmarque &quot;Ignorar originais em branco&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Deselect &quot;Flip back side&quot; to enable this option</source>
        <translation>Desmarque &quot;Inverter verso&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>. Or deselect &quot;Split long document&quot; to enable this option.</source>
        <translation>. Em alternativa, desmarque &quot;Dividir documento longo&quot; para ativar esta opção.</translation>
    </message>
    <message>
        <source>. Or decrease the resolution and/or the page length to enable this option.</source>
        <translation>. Em alternativa, reduza a resolução e/ou o comprimento da página para ativar esta opção.</translation>
    </message>
    <message>
        <source>Deselect &quot;Fill margin holes&quot; or increase the resolution to enable this option</source>
        <translation>Desmarque &quot;Preencher furos da margem&quot; ou aumente a resolução para ativar esta opção</translation>
    </message>
    <message>
        <source>&lt;BR&gt;Or launch the TWAIN help file for additional information.</source>
        <translation>&lt;BR&gt;Em alternativa, abra o ficheiro de ajuda do TWAIN para obter mais informações.</translation>
    </message>
    <message>
        <source>Automatically adjust the overall lightness or darkness of the image.&lt;br/&gt;Turning this feature on will disable custom brightness, contrast, gamma correction, white level, and black level.</source>
        <translation>Ajustar automaticamente a luminosidade geral da imagem.&lt;br/&gt;A ativação desta funcionalidade desativa o brilho, o contraste, a correção de gama, o nível de branco e o nível de preto personalizados.</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; to enable this option</source>
        <translation>Selecione &quot;Preto e branco&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Clean up the edges of straight lines</source>
        <translation>Limpar os contornos das linhas retas</translation>
    </message>
    <message>
        <source>Select the number of pixels to be removed</source>
        <translation>Selecione o número de píxeis a remover</translation>
    </message>
    <message>
        <source>Select the color of the pixels to be removed</source>
        <translation>Selecione a cor dos píxeis a remover</translation>
    </message>
    <message>
        <source>Select &quot;Smooth lines&quot; to enable this option</source>
        <translation>Selecione &quot;Suavizar linhas&quot; para ativar esta opção</translation>
    </message>
    <message>
        <source>Select &quot;Black &amp; White&quot; and a threshold with dithering option in the Bit depth reduction list to enable this option</source>
        <translation>Selecione &quot;Preto e branco&quot; e um limiar com opção de pontilhado na lista Redução da profundidade de bits para ativar esta opção</translation>
    </message>
    <message>
        <source>Adjust the overall lightness or darkness of the document&apos;s text region</source>
        <translation>Ajustar a luminosidade geral da área de texto do documento</translation>
    </message>
    <message>
        <source>Set scanner to low power now</source>
        <translation>Colocar o scanner em baixo consumo agora</translation>
    </message>
    <message>
        <source>Wake scanner from low power now</source>
        <translation>Reativar o scanner do baixo consumo agora</translation>
    </message>
    <message>
        <source>Error In Driver UI Module</source>
        <translation>Erro no módulo de interface do controlador</translation>
    </message>
    <message>
        <source>Unable to load font &quot;%1&quot; from the resources</source>
        <translation>Não é possível carregar o tipo de letra &quot;%1&quot; a partir dos recursos</translation>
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
        <translation>Painel de configuração do scanner</translation>
    </message>
    <message>
        <source>Firmware version:</source>
        <translation>Versão do firmware:</translation>
    </message>
    <message>
        <source>X.X</source>
        <translation>X.X</translation>
    </message>
    <message>
        <source>Serial number:</source>
        <translation>Número de série:</translation>
    </message>
    <message>
        <source>XXXXXXXXXXXXXXXXXXXXXXX</source>
        <translation>XXXXXXXXXXXXXXXXXXXXXXX</translation>
    </message>
    <message>
        <source>LLD version:</source>
        <translation>Versão do LLD:</translation>
    </message>
    <message>
        <source>X, XXXX, X, XX</source>
        <translation>X, XXXX, X, XX</translation>
    </message>
    <message>
        <source>Driver version:</source>
        <translation>Versão do controlador:</translation>
    </message>
    <message>
        <source>X, X, X, XXXX</source>
        <translation>X, X, X, XXXX</translation>
    </message>
    <message>
        <source>Scanner memory:</source>
        <translation>Memória do scanner:</translation>
    </message>
    <message>
        <source>XX Megabytes</source>
        <translation>XX megabytes</translation>
    </message>
    <message>
        <source>Power settings</source>
        <translation>Definições de energia</translation>
    </message>
    <message>
        <source>&amp;Sleep mode:</source>
        <translation>&amp;Modo de suspensão:</translation>
    </message>
    <message>
        <source> minute(s)</source>
        <translation> minuto(s)</translation>
    </message>
    <message>
        <source>&amp;Power off:</source>
        <translation>&amp;Desligar:</translation>
    </message>
    <message>
        <source>&amp;Sleep</source>
        <translation>&amp;Suspender</translation>
    </message>
    <message>
        <source>&amp;Wake</source>
        <translation>&amp;Reativar</translation>
    </message>
    <message>
        <source>Total number of pages scanned:</source>
        <translation>Número total de páginas digitalizadas:</translation>
    </message>
    <message>
        <source>XXXX</source>
        <translation>XXXX</translation>
    </message>
    <message>
        <source>Scans since rollers were last:</source>
        <translation>Digitalizações desde que os rolos foram:</translation>
    </message>
    <message>
        <source>Cleaned:</source>
        <translation>Limpos:</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Replaced:</source>
        <translation>Substituídos:</translation>
    </message>
    <message>
        <source>&amp;Show maintenance reminders</source>
        <translation>M&amp;ostrar lembretes de manutenção</translation>
    </message>
    <message>
        <source>Check for &amp;firmware update</source>
        <translation>Procurar atualização de &amp;firmware</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>Atualizar</translation>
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
        <translation>Deteção automática de cor</translation>
    </message>
    <message>
        <source>Select to enable this option in hardware image processing</source>
        <translation>Selecione para ativar esta opção no processamento de imagem por hardware</translation>
    </message>
    <message>
        <source>Bit depth reduction</source>
        <translation>Redução da profundidade de bits</translation>
    </message>
    <message>
        <source>Color dropout</source>
        <translation>Eliminação de cor</translation>
    </message>
    <message>
        <source>Crop to original &amp;&amp; Straighten image</source>
        <translation>Recortar ao original &amp;&amp; Endireitar imagem</translation>
    </message>
    <message>
        <source>Despeckle</source>
        <translation>Remover pontos</translation>
    </message>
    <message>
        <source>Image emphasis</source>
        <translation>Realce de imagem</translation>
    </message>
    <message>
        <source>Remove background</source>
        <translation>Remover fundo</translation>
    </message>
    <message>
        <source>Rotate image &amp;&amp; Flip back side</source>
        <translation>Rodar imagem &amp;&amp; Inverter verso</translation>
    </message>
    <message>
        <source>Skip blank originals</source>
        <translation>Ignorar originais em branco</translation>
    </message>
    <message>
        <source>Smooth background</source>
        <translation>Suavizar fundo</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleDocPanel</name>
    <message>
        <source>Scanner Doc Panel</source>
        <translation>Painel de documentos do scanner</translation>
    </message>
    <message>
        <source>&amp;Detect double feeds</source>
        <translation>&amp;Detetar alimentação dupla</translation>
    </message>
    <message>
        <source>S&amp;ensitivity:</source>
        <translation>&amp;Sensibilidade:</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Baixa</translation>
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
        <translation>Detetar &amp;cantos dobrados</translation>
    </message>
    <message>
        <source>Length:</source>
        <translation>Comprimento:</translation>
    </message>
    <message>
        <source>inches</source>
        <translation>polegadas</translation>
    </message>
    <message>
        <source>&amp;Reduce exit speed</source>
        <translation>&amp;Reduzir velocidade de saída</translation>
    </message>
    <message>
        <source>&amp;Document handling:</source>
        <translation>&amp;Manuseamento de documentos:</translation>
    </message>
    <message>
        <source>Delicate</source>
        <translation>Delicado</translation>
    </message>
    <message>
        <source>&amp;Split long document</source>
        <translation>D&amp;ividir documento longo</translation>
    </message>
    <message>
        <source>Maximum length:</source>
        <translation>Comprimento máximo:</translation>
    </message>
    <message>
        <source>&amp;Patch code:</source>
        <translation>Código &amp;patch:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Nenhuma</translation>
    </message>
    <message>
        <source>Detect and include</source>
        <translation>Detetar e incluir</translation>
    </message>
    <message>
        <source>Detect and exclude</source>
        <translation>Detetar e excluir</translation>
    </message>
    <message>
        <source>Se&amp;arch direction:</source>
        <translation>Direção de p&amp;esquisa:</translation>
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
        <translation>Direta</translation>
    </message>
    <message>
        <source>Reverse</source>
        <translation>Inversa</translation>
    </message>
    <message>
        <source>T&amp;hreshold:</source>
        <translation>&amp;Limiar:</translation>
    </message>
    <message>
        <source>&amp;Control sheet:</source>
        <translation>&amp;Folha de controlo:</translation>
    </message>
    <message>
        <source>&amp;File separation:</source>
        <translation>Separação de fic&amp;heiros:</translation>
    </message>
    <message>
        <source>Stop and include</source>
        <translation>Parar e incluir</translation>
    </message>
    <message>
        <source>Stop and exclude</source>
        <translation>Parar e excluir</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_doc_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Ajuda para escolher os valores destas opções&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleImagePanel</name>
    <message>
        <source>&amp;Automatically adjust brightness and contrast</source>
        <translation>&amp;Ajustar automaticamente brilho e contraste</translation>
    </message>
    <message>
        <source>&amp;Smooth lines</source>
        <translation>&amp;Suavizar linhas</translation>
    </message>
    <message>
        <source>Pixel type:</source>
        <translation>Tipo de píxel:</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Preto</translation>
    </message>
    <message>
        <source>White</source>
        <translation>Branco</translation>
    </message>
    <message>
        <source>Black &amp; white</source>
        <translation>Preto e branco</translation>
    </message>
    <message>
        <source>Pattern:</source>
        <translation>Padrão:</translation>
    </message>
    <message>
        <source>1 dot</source>
        <translation>1 ponto</translation>
    </message>
    <message>
        <source>2 dots</source>
        <translation>2 pontos</translation>
    </message>
    <message>
        <source>Text brightness:</source>
        <translation>Brilho do texto:</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Help me choose values for these options&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;a href=&quot;panel_img_scnr_help&quot;&gt;&lt;span style=&quot; font-size:8pt; text-decoration: underline; color:#0000ff;&quot;&gt;Ajuda para escolher os valores destas opções&lt;/span&gt;&lt;/a&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
</context>
</TS>
