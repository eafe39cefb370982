// The floor of the browser version's start: a page that shows a 640 x 480
// canvas drawn once, black, as the game's page draws its first screen (one
// putImageData of the whole canvas), and says when the browser had shown
// it, as the game's page does (window.zelmorPage.firstShown, ms since
// navigation).
'use strict';
window.zelmorPage = { firstFrame: null, firstShown: null };
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const pixels = new Uint8ClampedArray(640 * 480 * 4);
for (let i = 3; i < pixels.length; i += 4) pixels[i] = 255;
context.putImageData(new ImageData(pixels, 640, 480), 0, 0);
window.zelmorPage.firstFrame = performance.now();
requestAnimationFrame(() => setTimeout(() => { window.zelmorPage.firstShown = performance.now(); }, 0));
