<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en_US">
<context>
    <name>CNHScannerQTModuleBase</name>
    <message>
        <source>Default settings</source>
        <translation>Definições padrão</translation>
    </message>
    <message>
        <source>Last used settings</source>
        <translation>Últimas definições utilizadas</translation>
    </message>
    <message>
        <source>Attention!</source>
        <translation>Atenção!</translation>
    </message>
    <message>
        <source>Power cycle the scanner and click OK.</source>
        <translation>Desligue e volte a ligar o scanner e clique em OK.</translation>
    </message>
    <message>
        <source>This will change WIA driver behaviour. Do you want to continue?</source>
        <translation>Isto irá alterar o comportamento do controlador WIA. Pretende continuar?</translation>
    </message>
    <message>
        <source>Error Occurred</source>
        <translation>Ocorreu um erro</translation>
    </message>
    <message>
        <source>No connection with device</source>
        <translation>Sem ligação ao dispositivo</translation>
    </message>
    <message>
        <source>The scanner is in use by another application</source>
        <translation>O scanner está a ser utilizado por outra aplicação</translation>
    </message>
</context>
<context>
    <name>DriversConfig</name>
    <message>
        <source>Form</source>
        <translation>Formulário</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Geral</translation>
    </message>
    <message>
        <source>Lock settings</source>
        <translation>Bloquear definições</translation>
    </message>
    <message>
        <source>Select to prevent the interface options from being changed by a user.</source>
        <translation>Selecione para impedir que as opções da interface sejam alteradas por um utilizador.</translation>
    </message>
    <message>
        <source>Default preset:</source>
        <translation>Perfil predefinido:</translation>
    </message>
    <message>
        <source>Select the profile to use when the interface options are locked.</source>
        <translation>Selecione o perfil a utilizar quando as opções da interface estiverem bloqueadas.</translation>
    </message>
    <message>
        <source>TWAIN driver</source>
        <translation>Controlador TWAIN</translation>
    </message>
    <message>
        <source>Auto transfer</source>
        <translation>Transferência automática</translation>
    </message>
    <message>
        <source>Scanning and transfer starts when the scanner detects media.</source>
        <translation>A digitalização e a transferência começam quando o scanner deteta um documento.</translation>
    </message>
    <message>
        <source>Auto close on transfer</source>
        <translation>Fechar automaticamente após a transferência</translation>
    </message>
    <message>
        <source>The interface closes automatically when scanning is complete.</source>
        <translation>A interface fecha automaticamente quando a digitalização estiver concluída.</translation>
    </message>
    <message>
        <source>Force UI-less</source>
        <translation>Forçar modo sem interface</translation>
    </message>
    <message>
        <source>For use with applications that do not normally support UI-less mode.</source>
        <translation>Para utilização com aplicações que normalmente não suportam o modo sem interface.</translation>
    </message>
    <message>
        <source>Preset overrides capabilities</source>
        <translation>O perfil substitui as capacidades</translation>
    </message>
    <message>
        <source>The default preset will override any changes made by the calling application.</source>
        <translation>O perfil predefinido substituirá quaisquer alterações efetuadas pela aplicação que o chama.</translation>
    </message>
    <message>
        <source>Fail open if scanner not present</source>
        <translation>Não abrir se o scanner não estiver presente</translation>
    </message>
    <message>
        <source>Prevents the driver from opening if the scanner is not connected.</source>
        <translation>Impede que o controlador seja aberto se o scanner não estiver ligado.</translation>
    </message>
    <message>
        <source>Enable user compression</source>
        <translation>Ativar compressão pelo utilizador</translation>
    </message>
    <message>
        <source>Allows the user to specify the type of compression used.</source>
        <translation>Permite ao utilizador especificar o tipo de compressão utilizado.</translation>
    </message>
    <message>
        <source>Remember compression</source>
        <translation>Memorizar compressão</translation>
    </message>
    <message>
        <source>Compression settings will be saved and loaded from presets and last used settings.</source>
        <translation>As definições de compressão serão guardadas e carregadas a partir dos perfis e das últimas definições utilizadas.</translation>
    </message>
    <message>
        <source>Suppress TWCC_CAPSEQERROR</source>
        <translation>Suprimir TWCC_CAPSEQERROR</translation>
    </message>
    <message>
        <source>Return default value if there is a TWCC_CAPSEQERROR error</source>
        <translation>Devolver o valor predefinido se ocorrer um erro TWCC_CAPSEQERROR</translation>
    </message>
    <message>
        <source>WIA driver</source>
        <translation>Controlador WIA</translation>
    </message>
    <message>
        <source>Use default WIA UI</source>
        <translation>Utilizar interface WIA predefinida</translation>
    </message>
    <message>
        <source>Use the Microsoft WIA interface instead of the scanner&apos;s custom interface.</source>
        <translation>Utilizar a interface WIA da Microsoft em vez da interface personalizada do scanner.</translation>
    </message>
    <message>
        <source>Emulate WIA 1.0</source>
        <translation>Emular WIA 1.0</translation>
    </message>
    <message>
        <source>Select to display the scanner&apos;s custom interface in WIA 1.0 applications.</source>
        <translation>Selecione para apresentar a interface personalizada do scanner em aplicações WIA 1.0.</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>Device settings</source>
        <translation>Definições do dispositivo</translation>
    </message>
    <message>
        <source>Driver settings</source>
        <translation>Definições do controlador</translation>
    </message>
</context>
<context>
    <name>NHScannerQTModuleConfigPanel</name>
    <message>
        <source>This option can only be changed when the scanner properties windows are opened from the Windows Control Panel.</source>
        <translation>Esta opção só pode ser alterada quando as propriedades do scanner são abertas a partir do Painel de Controlo do Windows.</translation>
    </message>
    <message>
        <source>You need administrative privileges to change this setting.</source>
        <translation>São necessários privilégios de administrador para alterar esta definição.</translation>
    </message>
</context>
</TS>
