// A message from a browser tab, as the pupils' server reads it before anything acts on it.
#include "FuzzSupport.h"
#include "web/WebMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<WebMessage> m = WebMessage::Parse(FuzzSupport::Bytes(data, size));
    if (m && m->Text.size() > 64)
        __builtin_trap();
    return 0;
}
