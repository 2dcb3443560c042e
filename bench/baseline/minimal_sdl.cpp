// The smallest program that does what the game's first headless frame needs from SDL: an
// offscreen 1280x720 surface, SDL_ttf with DejaVu Sans, one line of text drawn and presented.
// The start-up benchmark compares the game's whole process against this one.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>

int main() {
  if (SDL_Init(0) != 0 || TTF_Init() != 0) return 1;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
  TTF_Font* f = TTF_OpenFont(HERORUN_FONT_DIR "/DejaVuSans.ttf", 32);
  if (!s || !r || !f) return 1;
  SDL_RenderClear(r);
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* text = TTF_RenderUTF8_Blended(f, "Hero Run", white);
  SDL_Texture* t = SDL_CreateTextureFromSurface(r, text);
  SDL_Rect dst{100, 100, text->w, text->h};
  SDL_RenderCopy(r, t, nullptr, &dst);
  SDL_RenderPresent(r);
  SDL_DestroyTexture(t);
  SDL_FreeSurface(text);
  TTF_CloseFont(f);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
  TTF_Quit();
  SDL_Quit();
  return 0;
}
