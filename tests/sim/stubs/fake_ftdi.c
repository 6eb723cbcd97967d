/* A stand-in for libftdi1 with the functions the D2XX layer binds, over
   scripted devices that tests drive through the fakeftdi_* calls. Built as
   a shared library so that the layer's run-time loading runs as it does
   with the real one. FAKEFTDI_OMIT_SETRTS builds a copy that lacks one
   function. */
#include <pthread.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#define FAKE_EXPORT __attribute__((visibility("default")))
#define MAX_DEVICES 300
#define QUEUE 65536

struct fake_device
{
    int present;
    char serial[64];
    char description[128];
    unsigned char rx[QUEUE];
    int rx_len;
    unsigned char tx[QUEUE];
    int tx_len;
    int baud, bits, stop, parity, flow, dtr, rts, rx_flushes, opens;
};

struct ftdi_context
{
    int open_index; /* -1 while closed */
};

struct ftdi_device_list
{
    struct ftdi_device_list *next;
    void *dev;
};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static struct fake_device devices[MAX_DEVICES];
static int device_count;

/* A device pointer holds no address but the slot number plus one, so that slot 0 does not look
   like NULL. Slot 0 travels as 1 and comes back as 0; NULL comes back as -1, which the i >= 0
   checks turn down. */
static int index_of(void *dev)
{
    return (int)(intptr_t)dev - 1;
}

/* --- control calls for the tests --- */

FAKE_EXPORT void fakeftdi_reset(void)
{
    pthread_mutex_lock(&lock);
    memset(devices, 0, sizeof devices);
    device_count = 0;
    pthread_mutex_unlock(&lock);
}

/* Returns the slot number that the other fakeftdi_* calls take, or -1 once all 300 slots are used.
   An unplugged device keeps its slot until fakeftdi_reset, so no number is handed out twice before
   then. */
FAKE_EXPORT int fakeftdi_add(const char *serial, const char *description)
{
    pthread_mutex_lock(&lock);
    int i = device_count < MAX_DEVICES ? device_count++ : -1;
    if (i >= 0) {
        memset(&devices[i], 0, sizeof devices[i]);
        devices[i].present = 1;
        /* The slot was zeroed above and the copy stops one byte short, so a long serial is cut to
           63 characters and still ends in a zero. */
        strncpy(devices[i].serial, serial, sizeof devices[i].serial - 1);
        strncpy(devices[i].description, description, sizeof devices[i].description - 1);
    }
    pthread_mutex_unlock(&lock);
    return i;
}

FAKE_EXPORT void fakeftdi_unplug(int i)
{
    pthread_mutex_lock(&lock);
    if (i >= 0 && i < device_count)
        devices[i].present = 0;
    pthread_mutex_unlock(&lock);
}

FAKE_EXPORT void fakeftdi_feed(int i, const void *bytes, int n)
{
    pthread_mutex_lock(&lock);
    /* A block goes in whole or not at all: with 65530 bytes waiting, feeding 10 more changes
       nothing. */
    if (i >= 0 && i < device_count && devices[i].rx_len + n <= QUEUE) {
        memcpy(devices[i].rx + devices[i].rx_len, bytes, (size_t)n);
        devices[i].rx_len += n;
    }
    pthread_mutex_unlock(&lock);
}

/* Works on an unplugged device too, so a test can still collect what was written before it went.
   Bytes that do not fit in the buffer move to the front and come with the next call. */
FAKE_EXPORT int fakeftdi_take_written(int i, void *buffer, int room)
{
    pthread_mutex_lock(&lock);
    int n = 0;
    if (i >= 0 && i < device_count) {
        n = devices[i].tx_len < room ? devices[i].tx_len : room;
        memcpy(buffer, devices[i].tx, (size_t)n);
        memmove(devices[i].tx, devices[i].tx + n, (size_t)(devices[i].tx_len - n));
        devices[i].tx_len -= n;
    }
    pthread_mutex_unlock(&lock);
    return n;
}

/* which: 0 baud, 1 bits, 2 stop, 3 parity, 4 flow, 5 dtr, 6 rts, 7 rx flushes, 8 opens */
FAKE_EXPORT int fakeftdi_state(int i, int which)
{
    pthread_mutex_lock(&lock);
    int v = -1;
    if (i >= 0 && i < device_count) {
        struct fake_device *d = &devices[i];
        /* The position in this array is the number a test passes as which, so the order must stay
           as it is. */
        int values[] = {d->baud, d->bits, d->stop, d->parity, d->flow, d->dtr, d->rts, d->rx_flushes, d->opens};
        if (which >= 0 && which < 9)
            v = values[which];
    }
    pthread_mutex_unlock(&lock);
    return v;
}

/* --- the library's functions --- */

FAKE_EXPORT struct ftdi_context *ftdi_new(void)
{
    struct ftdi_context *c = calloc(1, sizeof *c);
    if (c)
        c->open_index = -1;
    return c;
}

FAKE_EXPORT void ftdi_free(struct ftdi_context *c)
{
    free(c);
}

FAKE_EXPORT int ftdi_usb_find_all(struct ftdi_context *c, struct ftdi_device_list **list, int vendor, int product)
{
    (void)c;
    (void)vendor;
    (void)product;
    pthread_mutex_lock(&lock);
    /* tail points at the link to fill next: first the caller's list pointer, then the last node's
       next field. The nodes therefore stand in slot order, and the zeroed next from calloc ends
       the list. */
    struct ftdi_device_list **tail = list;
    int n = 0;
    *list = NULL;
    for (int i = 0; i < device_count; ++i) {
        if (!devices[i].present)
            continue;
        struct ftdi_device_list *node = calloc(1, sizeof *node);
        node->dev = (void *)(intptr_t)(i + 1);
        *tail = node;
        tail = &node->next;
        ++n;
    }
    pthread_mutex_unlock(&lock);
    return n;
}

FAKE_EXPORT void ftdi_list_free(struct ftdi_device_list **list)
{
    /* next must be read before its node is freed. The dev values are plain numbers, so one copied
       out of the list can still be opened afterwards. The caller's pointer ends as NULL, and a
       second call does nothing. */
    while (*list) {
        struct ftdi_device_list *next = (*list)->next;
        free(*list);
        *list = next;
    }
}

/* Where the device sits: bus 1, port = its number from 1, so that every
   device has a location id of its own. */
FAKE_EXPORT unsigned char libusb_get_bus_number(void *dev)
{
    (void)dev;
    return 1;
}

FAKE_EXPORT unsigned char libusb_get_port_number(void *dev)
{
    return (unsigned char)(index_of(dev) + 1);
}

FAKE_EXPORT int ftdi_usb_get_strings(struct ftdi_context *c, void *dev, char *manufacturer, int mnf_len,
                                     char *description, int desc_len, char *serial, int serial_len)
{
    (void)c;
    int i = index_of(dev);
    pthread_mutex_lock(&lock);
    int ok = i >= 0 && i < device_count && devices[i].present;
    if (ok) {
        if (manufacturer && mnf_len > 0)
            strncpy(manufacturer, "FTDI", (size_t)mnf_len - 1);
        if (description && desc_len > 0) {
            /* strncpy adds no terminator when the text fills the space, hence the zero written
               after it. With desc_len 4, "Adapter" arrives as "Ada". */
            strncpy(description, devices[i].description, (size_t)desc_len - 1);
            description[desc_len - 1] = 0;
        }
        if (serial && serial_len > 0) {
            strncpy(serial, devices[i].serial, (size_t)serial_len - 1);
            serial[serial_len - 1] = 0;
        }
    }
    pthread_mutex_unlock(&lock);
    return ok ? 0 : -4;
}

FAKE_EXPORT int ftdi_usb_open_dev(struct ftdi_context *c, void *dev)
{
    int i = index_of(dev);
    pthread_mutex_lock(&lock);
    int ok = i >= 0 && i < device_count && devices[i].present;
    if (ok) {
        /* A failed open leaves the context as it was. Two contexts may open the same device and
           then share its queues; opens counts both, and closing does not lower it. */
        c->open_index = i;
        devices[i].opens++;
    }
    pthread_mutex_unlock(&lock);
    return ok ? 0 : -8;
}

FAKE_EXPORT int ftdi_usb_close(struct ftdi_context *c)
{
    c->open_index = -1;
    return 0;
}

static struct fake_device *open_device(struct ftdi_context *c)
{
    /* Call with lock held, and use the result only while it is held. The check of present runs for
       each operation, so an open context notices fakeftdi_unplug on its next one. */
    if (c->open_index < 0 || !devices[c->open_index].present)
        return NULL;
    return &devices[c->open_index];
}

FAKE_EXPORT int ftdi_read_data(struct ftdi_context *c, unsigned char *buf, int size)
{
    pthread_mutex_lock(&lock);
    struct fake_device *d = open_device(c);
    int n = -666; /* the device went away */
    if (d) {
        /* An empty queue gives 0 at once, without waiting. With 10 bytes waiting and size 4, the
           call returns 4 and the other 6 move to the front. */
        n = d->rx_len < size ? d->rx_len : size;
        memcpy(buf, d->rx, (size_t)n);
        memmove(d->rx, d->rx + n, (size_t)(d->rx_len - n));
        d->rx_len -= n;
    }
    pthread_mutex_unlock(&lock);
    return n;
}

FAKE_EXPORT int ftdi_write_data(struct ftdi_context *c, const unsigned char *buf, int size)
{
    pthread_mutex_lock(&lock);
    struct fake_device *d = open_device(c);
    int n = -666;
    if (d) {
        /* Takes what fits and reports it: with 65530 bytes queued, a write of 10 stores 6 and
           returns 6. A full queue gives 0 until fakeftdi_take_written or a flush makes room. */
        n = QUEUE - d->tx_len < size ? QUEUE - d->tx_len : size;
        memcpy(d->tx + d->tx_len, buf, (size_t)n);
        d->tx_len += n;
    }
    pthread_mutex_unlock(&lock);
    return n;
}

/* Defines an exported function that stores its argument, unchecked, where fakeftdi_state can read
   it. After the unlock d is only compared with NULL; the device itself is no longer touched. */
#define SETTER(name, field, arg_type)                               \
    FAKE_EXPORT int name(struct ftdi_context *c, arg_type value)    \
    {                                                               \
        pthread_mutex_lock(&lock);                                  \
        struct fake_device *d = open_device(c);                     \
        if (d)                                                      \
            d->field = (int)value;                                  \
        pthread_mutex_unlock(&lock);                                \
        return d ? 0 : -1;                                          \
    }

SETTER(ftdi_set_baudrate, baud, int)
SETTER(ftdi_setflowctrl, flow, int)
SETTER(ftdi_setdtr, dtr, int)
#ifndef FAKEFTDI_OMIT_SETRTS
SETTER(ftdi_setrts, rts, int)
#endif

FAKE_EXPORT int ftdi_set_line_property(struct ftdi_context *c, int bits, int stop, int parity)
{
    pthread_mutex_lock(&lock);
    struct fake_device *d = open_device(c);
    if (d) {
        d->bits = bits;
        d->stop = stop;
        d->parity = parity;
    }
    pthread_mutex_unlock(&lock);
    return d ? 0 : -1;
}

FAKE_EXPORT int ftdi_tciflush(struct ftdi_context *c)
{
    pthread_mutex_lock(&lock);
    struct fake_device *d = open_device(c);
    if (d) {
        /* Drops what was fed but not yet read. The count shows a test that the flush happened even
           when the queue was already empty. */
        d->rx_len = 0;
        d->rx_flushes++;
    }
    pthread_mutex_unlock(&lock);
    return d ? 0 : -1;
}

/* Throws away the bytes the test has not taken yet and keeps no count, so a test that wants them
   must call fakeftdi_take_written before the flush. */
FAKE_EXPORT int ftdi_tcoflush(struct ftdi_context *c)
{
    pthread_mutex_lock(&lock);
    struct fake_device *d = open_device(c);
    if (d)
        d->tx_len = 0;
    pthread_mutex_unlock(&lock);
    return d ? 0 : -1;
}
