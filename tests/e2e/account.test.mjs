// Signing in and out in the real program, against a fake service on loopback and a real keyring
// on the private bus: the sign-in screen, the restore at every start (with one renewal of an
// expired token), a start without the service, and the update notice. The steps build on each
// other, in the order written.
import assert from 'node:assert/strict';
import {after, before, describe, it} from 'node:test';

import {By} from 'selenium-webdriver';

import {keyringOf, startService} from './account_peers.mjs';
import {waitFor} from './harness.mjs';
import {
  byText, clickButton, command, fieldLabelled, navigate, startReusableWorld, typeInto, waitVisible,
} from './ui_helpers.mjs';

const signIn = 'POST /api/v1/users/sign-in';
const me = 'GET /api/v1/users/me';
const refresh = 'POST /api/v1/users/refresh-token';
const configs = 'GET /api/v1/app-configs';

const envelope = (data) => ({success: true, message: null, data});
const profileOf = (email) => envelope({userData: {id: 42, email, role: 'user', isEmailVerified: true}});
const olderVersion = {status: 200, body: envelope({latestVersion: '0.3.1', showNotification: true})};

describe('account', () => {
  let world;
  let service;
  let keyring;
  let driver;

  // The requests of the account (not the update check), as "METHOD path".
  const accountRequests = async () => (await service.requests())
    .filter((request) => request.path.startsWith('/api/v1/users/'))
    .map((request) => `${request.method} ${request.path}`);

  async function openSettings() {
    await navigate(driver, ' Settings');
    await waitVisible(driver, byText('h1', 'Settings'));
  }

  const signedInAs = (email) => waitVisible(driver, By.xpath(`//*[normalize-space(.)=${JSON.stringify(email)}]`));
  const toast = (text) => waitVisible(driver, By.xpath(`//*[contains(@class, "velmor-toast")][.//*[normalize-space(.)=${JSON.stringify(text)}]]`));

  before(async () => {
    world = await startReusableWorld({keyring: true});
    service = await startService(world);
    keyring = keyringOf(world);
    await service.script({[configs]: olderVersion});
    driver = await world.start();
  });
  after(async () => world?.stop());

  it('starts signed out with nothing stored and asks the service nothing about the user', async () => {
    await waitFor(async () => (await service.requests()).some((r) => r.path === '/api/v1/app-configs'),
      'the update check to ask');
    assert.equal(await command(driver, 'get_user_data'), null);
    assert.deepEqual(await accountRequests(), []);
    await openSettings();
    await waitVisible(driver, byText('p', 'You are not signed in.'));
  });

  it('shows the service\'s reason when it refuses a sign-in, and stores nothing', async () => {
    await service.script({[signIn]: {status: 401, body: {success: false, message: 'Wrong password', data: null}}});
    await clickButton(driver, 'Log In');
    await waitVisible(driver, byText('h1', 'Log In'));
    await typeInto(await waitVisible(driver, fieldLabelled('Email')), 'ann@example.org');
    await typeInto(await waitVisible(driver, fieldLabelled('Password')), 'not it');
    await clickButton(driver, 'Log In');
    await toast('SERVER_ERROR_401: Wrong password');
    assert.equal(await keyring.lookup('access_token'), null);
    assert.equal(await command(driver, 'get_user_data'), null);
  });

  it('signs a new user in on the sign-in screen: the profile shows and both tokens are in the keyring', async () => {
    await service.clear();
    await service.script({
      [signIn]: {status: 200, body: envelope({accessToken: 'acc-1', refreshToken: 'ref-1'})},
      [me]: {status: 200, body: profileOf('ann@example.org')},
    });
    const password = await waitVisible(driver, fieldLabelled('Password'));
    await typeInto(password, 'pa"ss wörd');
    await clickButton(driver, 'Log In');
    await toast('Signed in');
    await waitFor(async () => new URL(await driver.getCurrentUrl()).pathname === '/', 'the page to be back at "/"');
    await openSettings();
    await signedInAs('ann@example.org');

    assert.equal(await keyring.lookup('access_token'), 'acc-1');
    assert.equal(await keyring.lookup('refresh_token'), 'ref-1');
    const [sent, asked] = await service.requests();
    assert.equal(`${sent.method} ${sent.path}`, signIn);
    assert.equal(sent.body, '{"email":"ann@example.org","password":"pa\\"ss wörd"}');
    assert.equal(`${asked.method} ${asked.path}`, me);
    assert.deepEqual(asked.headers.filter(([name]) => name.toLowerCase() === 'authorization'),
      [['Authorization', 'Bearer acc-1']]);
    assert.deepEqual(await command(driver, 'get_user_data'),
      {id: '42', email: 'ann@example.org', role: 'user', isEmailVerified: true});
  });

  it('restores the sign-in at the next start with one profile request', async () => {
    await service.clear();
    driver = await world.start();
    await openSettings();
    await signedInAs('ann@example.org');
    assert.deepEqual(await accountRequests(), [me]);
  });

  it('renews an expired access token once, stores it and stays signed in', async () => {
    await service.clear();
    await service.script({
      [me]: {status: 401},
      [`${me} Bearer acc-2`]: {status: 200, body: profileOf('ann@example.org')},
      [refresh]: {status: 200, body: envelope({accessToken: 'acc-2'})},
    });
    driver = await world.start();
    await openSettings();
    await signedInAs('ann@example.org');
    assert.deepEqual(await accountRequests(), [me, refresh, me]);
    const renewal = (await service.requests()).find((r) => r.path === '/api/v1/users/refresh-token');
    assert.equal(renewal.body, '{"refreshToken":"ref-1"}');
    assert.equal(await keyring.lookup('access_token'), 'acc-2');
    assert.equal(await keyring.lookup('refresh_token'), 'ref-1');
  });

  it('stays signed out for a run without the service, and keeps the tokens for the next', async () => {
    const port = service.port;
    world.env.VELMOR_SERVICE_HOST = '127.0.0.1:1';
    try {
      driver = await world.start();
      await openSettings();
      await waitVisible(driver, byText('p', 'You are not signed in.'));
      // The restore has ended once its event has come and gone; the profile stays away.
      await waitFor(async () => (await command(driver, 'get_user_data')) === null, 'no signed-in user');
      assert.equal(await keyring.lookup('access_token'), 'acc-2');
      assert.equal(await keyring.lookup('refresh_token'), 'ref-1');
    } finally {
      world.env.VELMOR_SERVICE_HOST = `127.0.0.1:${port}`;
    }
  });

  it('signs out when the service refuses the renewal, and deletes both tokens', async () => {
    await service.clear();
    await service.script({[me]: {status: 401}, [`${me} Bearer acc-2`]: {status: 401}, [refresh]: {status: 401}});
    driver = await world.start();
    await waitFor(async () => (await keyring.lookup('refresh_token')) === null, 'the tokens to be deleted');
    assert.equal(await keyring.lookup('access_token'), null);
    assert.deepEqual(await accountRequests(), [me, refresh]);
    await openSettings();
    await waitVisible(driver, byText('p', 'You are not signed in.'));
  });

  it('signs out with "Log Out": the profile goes and the keyring is empty', async () => {
    await keyring.store('access_token', 'acc-3');
    await keyring.store('refresh_token', 'ref-3');
    await service.script({[`${me} Bearer acc-3`]: {status: 200, body: profileOf('bob@example.org')}});
    driver = await world.start();
    await openSettings();
    await signedInAs('bob@example.org');
    await clickButton(driver, 'Log Out');
    await toast('Signed out');
    await waitVisible(driver, byText('p', 'You are not signed in.'));
    assert.equal(await keyring.lookup('access_token'), null);
    assert.equal(await keyring.lookup('refresh_token'), null);
  });

  it('announces a newer published version once, and the query keeps answering it', async () => {
    await service.script({[configs]: {status: 200, body: envelope({latestVersion: '0.3.10', showNotification: true})}});
    driver = await world.start();
    await waitVisible(driver, byText('span', 'Update Available!'));
    for (let round = 0; round < 2; round += 1) {
      assert.deepEqual(await command(driver, 'get_pending_update'), {latestVersion: '0.3.10', showNotification: true});
    }
    // The page's own query and the event bring one notice, not two.
    assert.equal((await driver.findElements(By.xpath('//span[normalize-space(.)="Update Available!"]'))).length, 1);
    await service.script({[configs]: olderVersion});
  });
});
