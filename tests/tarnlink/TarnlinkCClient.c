/* Another program's use of Tarnlink: plain C, the public header, linked
   against the library. Without a stack library beside it, every call
   answers "nothing there" and none of them crashes or hangs. */
#include "tarnlink/Tarnlink.h"

#include <stdio.h>

static int failures;

static void check(int ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

static void on_data(TarnlinkUser user, const uint8_t *data, uint32_t length)
{
    (void)user;
    (void)data;
    (void)length;
}

static void on_event(TarnlinkUser user, uint32_t mask)
{
    (void)user;
    (void)mask;
}

int main(void)
{
    const uint8_t address[6] = {0x00, 0x19, 0xA1, 0xB2, 0xC3, 0xD4};
    TarnlinkHandle port;

    check(sdk_init() == 0, "no stack library is found");
    check(RFCommHasLocalDevice() == 0, "no local radio without a stack");
    check(RFCommBonded(address) == 0, "nothing is paired");
    check(RFCommBond(0, "0000") != 0, "pairing without an address fails");

    port = RFCommCreate(on_data, on_event, (TarnlinkUser)&failures);
    check(port != 0, "a port is made");
    check(RFCommTransportOpen(port, "00:19:A1:B2:C3:D4") == 0, "no link without a stack");
    check(RFCommTransportOpen(port, "not an address") == 0, "a bad address is refused");
    RFCommDestroy(port);
    RFCommDestroy(0);
    check(RFCommTransportOpen(0, "00:19:A1:B2:C3:D4") == 0, "handle 0 is refused");
    check(RFCommTransportWrite(0, (const uint8_t *)"x", 1) == 0, "handle 0 writes nothing");
    sdk_close();
    return failures == 0 ? 0 : 1;
}
