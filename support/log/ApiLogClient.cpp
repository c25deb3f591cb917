// The exported functions' log block and its data level.
#include "support/log/ApiLogClient.h"

ULONG CApiLogClient::_getDataFlag() {
    return DataLevelSettingUp();
}

CApiLogClient& GetApiLogClient() {
    static CApiLogClient client(u"QL8872 LLD API");
    return client;
}
