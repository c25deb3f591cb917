#include "LocaleExpectations.h"

namespace cfgpanel_locale_tests {
namespace {

const std::vector<PageText> kEnglishChanged = {
    {"m_lblScnrDocControlSheetAction", "&Control sheet action:"},
    {"m_lblScnrDocSeparationSheetAction", "&File separation action:"},
    {"m_lblScnrDocPatchCodesAction", "&Patch code action:"},
};

const LanguageTexts kTexts[] = {
    {"de",
     {"Geräteeinstellungen", "Treibereinstellungen", "HW-Bildverarbeitung"},
     {{"m_lblScnrCfgFwVersionHdr", "Firmware-Version:"},
      {"m_chkDriversLock", "Einstellungen sperren"},
      {"m_chkDriverHWIP_Despeckle", "Flecken entfernen"}},
     {{"m_lblPowerSettings", "Energieeinstellungen"},
      {"m_chkScnrDocDfd", "&Doppeleinzug erkennen"},
      {"m_lblScnrDocControlSheetAction", "&Steuerblatt:"},
      {"m_lblASBrightnessHdr", "Texthelligkeit:"}}},
    {"pt",
     {"Definições do dispositivo", "Definições do controlador", "Processamento HW"},
     {{"m_lblScnrCfgFwVersionHdr", "Versão do firmware:"},
      {"m_chkDriversLock", "Bloquear definições"},
      {"m_chkDriverHWIP_Despeckle", "Remover pontos"}},
     {{"m_lblPowerSettings", "Definições de energia"},
      {"m_chkScnrDocDfd", "&Detetar alimentação dupla"},
      {"m_lblScnrDocControlSheetAction", "&Folha de controlo:"},
      {"m_lblASBrightnessHdr", "Brilho do texto:"}}},
    {"fr",
     {"Paramètres du périphérique", "Paramètres du pilote", "Traitement matériel"},
     {{"m_lblScnrCfgFwVersionHdr", "Version du firmware\u00a0:"},
      {"m_chkDriversLock", "Verrouiller les paramètres"},
      {"m_chkDriverHWIP_Despeckle", "Supprimer les taches"}},
     {{"m_lblPowerSettings", "Paramètres d'alimentation"},
      {"m_chkScnrDocDfd", "&Détecter les doubles alimentations"},
      {"m_lblScnrDocControlSheetAction", "&Feuille de contrôle\u00a0:"},
      {"m_lblASBrightnessHdr", "Luminosité du texte\u00a0:"}}},
    {"ru",
     {"Параметры устройства", "Параметры драйвера", "Аппаратная обработка"},
     {{"m_lblScnrCfgFwVersionHdr", "Версия микропрограммы:"},
      {"m_chkDriversLock", "Блокировать настройки"},
      {"m_chkDriverHWIP_Despeckle", "Удаление пятен"}},
     {{"m_lblPowerSettings", "Параметры питания"},
      {"m_chkScnrDocDfd", "&Обнаруживать двойную подачу"},
      {"m_lblScnrDocControlSheetAction", "&Управляющий лист:"},
      {"m_lblASBrightnessHdr", "Яркость текста:"}}},
    {"en",
     {"Device settings", "Driver settings", "HW IP"},
     {{"m_lblScnrCfgFwVersionHdr", "Firmware version:"},
      {"m_chkDriversLock", "Lock settings"},
      {"m_chkDriverHWIP_Despeckle", "Despeckle"}},
     {{"m_lblPowerSettings", "Power settings"},
      {"m_chkScnrDocDfd", "&Detect double feeds"},
      {"m_lblScnrDocControlSheetAction", "&Control sheet action:"},
      {"m_lblASBrightnessHdr", "Text brightness:"}}},
    {"ja",
     {"Device settings", "Driver settings", "HW IP"},
     {{"m_lblScnrCfgFwVersionHdr", "Firmware version:"},
      {"m_chkDriversLock", "Lock settings"},
      {"m_chkDriverHWIP_Despeckle", "Despeckle"}},
     {{"m_lblPowerSettings", "Power settings"},
      {"m_chkScnrDocDfd", "&Detect double feeds"},
      {"m_lblScnrDocControlSheetAction", "&Control sheet:"},
      {"m_lblASBrightnessHdr", "Text brightness:"}}},
};

} // namespace

const LanguageTexts* TextsFor(const QString& strLanguage) {
    for (const LanguageTexts& texts : kTexts) {
        if (strLanguage == QLatin1String(texts.pszLanguage)) {
            return &texts;
        }
    }
    return nullptr;
}

const std::vector<PageText>& EnglishChangedLabels() {
    return kEnglishChanged;
}

} // namespace cfgpanel_locale_tests
