'''BlueZ as the program's tests need it: python-dbusmock's bluez5 template,
with the adapters and gauges given as parameters, and pairing that asks the
agent of the client that asked to pair for the PIN code, as BlueZ does.

Parameters (JSON): {"adapters": [{"name": "hci0", "powered": true}],
                    "gauges": [{"adapter": "hci0", "address": "00:19:...",
                                "name": "Vostrel-Aspen/4 1", "pin": "1234",
                                "paired": false, "ask_for": "<other path>",
                                "asks": "pin code" or "passkey",
                                "returns": false}]}
A gauge without "name" has not told its name yet (SetGaugeName gives it).
A gauge that "returns" is known again, connected and not paired, right
after RemoveDevice forgot it: a gauge in range that the program then
reaches by its address, which BlueZ takes up again when the link comes.
A gauge added with AddGauge while a discovery runs is one that discovery
found (adapters announce Discovering when it changes).
The log (-l) tells how each pairing went, never the PIN.'''

import dbus
from dbusmock import mockobject
from dbusmock.templates import bluez5

BUS_NAME = bluez5.BUS_NAME
MAIN_OBJ = bluez5.MAIN_OBJ
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True
DEVICE_IFACE = bluez5.DEVICE_IFACE
ADAPTER_IFACE = bluez5.ADAPTER_IFACE


def _device_path(adapter, address):
    return '/org/bluez/' + adapter + '/dev_' + address.replace(':', '_').upper()


def _make_pair():
    @dbus.service.method(DEVICE_IFACE, in_signature='', out_signature='', sender_keyword='sender')
    def Pair(device, sender=None):
        failed = dbus.exceptions.DBusException('Authentication Failed',
                                               name='org.bluez.Error.AuthenticationFailed')
        if device.paired:
            raise dbus.exceptions.DBusException('Already Paired', name='org.bluez.Error.AlreadyExists')
        manager = mockobject.objects['/org/bluez']
        path = str(device.__dbus_object_path__)
        if not manager.agent_paths:
            device.log('Pair ' + path + ': no agent')
            raise failed
        asked = getattr(device, 'ask_for', None) or path
        passkey = getattr(device, 'asks', 'pin code') == 'passkey'
        try:
            pin = device.connection.call_blocking(sender, manager.agent_paths[-1], 'org.bluez.Agent1',
                                                  'RequestPasskey' if passkey else 'RequestPinCode', 'o',
                                                  [dbus.ObjectPath(asked)], timeout=10)
        except dbus.exceptions.DBusException as e:
            device.log('Pair ' + path + ': agent answered ' + e.get_dbus_name())
            raise failed
        expected = getattr(device, 'pin', '')
        if passkey:
            # A passkey is a number of up to six digits, shown zero-padded.
            right = expected.isdigit() and int(pin) == int(expected)
        else:
            right = str(pin) == expected
        if not right:
            device.log('Pair ' + path + ': wrong PIN')
            raise failed
        device.log('Pair ' + path + ': PIN accepted')
        adapter = str(device.props[DEVICE_IFACE]['Adapter']).rsplit('/', 1)[-1]
        bluez5.PairDevice(None, adapter, str(device.props[DEVICE_IFACE]['Address']), bluez5.MOCK_PHONE_CLASS)
    return Pair


def _add_gauge(mock, g):
    adapter = g.get('adapter', 'hci0')
    address = g['address']
    path = bluez5.AddDevice(mock, adapter, address, g.get('name', ''))
    device = mockobject.objects[path]
    if 'name' not in g:
        del device.props[DEVICE_IFACE]['Name']
    device.pin = g.get('pin', '')
    if g.get('ask_for'):
        device.ask_for = g['ask_for']
    device.asks = g.get('asks', 'pin code')
    if g.get('returns'):
        device.returns = dict(g, paired=False, connected=True)
    if g.get('paired'):
        bluez5.PairDevice(None, adapter, address, bluez5.MOCK_PHONE_CLASS)
    if g.get('connected'):
        bluez5.ConnectDevice(None, adapter, address)
    # AddDevice put the template's Pair in place: ours goes over it.
    device.methods[DEVICE_IFACE]['Pair'] = ('', '', '', _make_pair())
    return path


def _make_remove(mock):
    @dbus.service.method(ADAPTER_IFACE, in_signature='o', out_signature='')
    def RemoveDevice(adapter, path):
        adapter.log('RemoveDevice ' + str(path))
        device = mockobject.objects.get(str(path))
        again = getattr(device, 'returns', None)
        bluez5.RemoveDevice(adapter, path)
        if again:
            _add_gauge(mock, again)
    return RemoveDevice


def load(mock, parameters):
    bluez5.load(mock, parameters)
    mockobject.objects['/'] = mock  # the template's helpers look for it there
    for a in parameters.get('adapters', []):
        path = bluez5.AddAdapter(mock, a['name'], a.get('alias', 'Tessaly test radio'))
        adapter = mockobject.objects[path]
        # (the template's own discovery wants a filter property it never sets)
        # Discovering is announced when it changes, as BlueZ does: tests wait
        # on it to bring a device in range while a search runs.
        for method, on in (('StartDiscovery', 'True'), ('StopDiscovery', 'False')):
            adapter.AddMethod(ADAPTER_IFACE, method, '', '',
                              f"self.UpdateProperties('{ADAPTER_IFACE}', "
                              f"{{'Discovering': dbus.Boolean({on}, variant_level=1)}})")
        adapter.methods[ADAPTER_IFACE]['RemoveDevice'] = ('o', '', '', _make_remove(mock))
        if not a.get('powered', True):
            mockobject.objects[path].props[ADAPTER_IFACE]['Powered'] = dbus.Boolean(False, variant_level=1)
    for g in parameters.get('gauges', []):
        _add_gauge(mock, g)

    def AddGauge(self, description):
        import json
        return _add_gauge(self, json.loads(str(description)))

    def SetGaugeName(self, adapter, address, name):
        device = mockobject.objects[_device_path(str(adapter), str(address))]
        device.props[DEVICE_IFACE]['Name'] = dbus.String(str(name), variant_level=1)

    mock.AddMethod(bluez5.BLUEZ_MOCK_IFACE, 'AddGauge', 's', 's', AddGauge)
    mock.AddMethod(bluez5.BLUEZ_MOCK_IFACE, 'ConnectDevice', 'ss', '',
                   lambda self, adapter, address: bluez5.ConnectDevice(self, adapter, address))
    mock.AddMethod(bluez5.BLUEZ_MOCK_IFACE, 'DisconnectDevice', 'ss', '',
                   lambda self, adapter, address: bluez5.DisconnectDevice(self, adapter, address))
    mock.AddMethod(bluez5.BLUEZ_MOCK_IFACE, 'SetGaugeName', 'sss', '', SetGaugeName)
