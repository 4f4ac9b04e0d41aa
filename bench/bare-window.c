/* The floor the game is measured against: a bare SDL2 window with an OpenGL 3.3 core context that
 * clears a 4x multisampled frame of the window's size, resolves it into the window and presents it,
 * at most 60 times a second (sleeping between frames, as the game's window does).
 *   bare-window [WIDTHxHEIGHT] [FRAMES]     (default 540x960, 0 = until closed)
 * After FRAMES frames it prints "bare-window: frames=N peak_rss_mb=X" (peak from /proc/self/status)
 * and exits. */
#include <SDL.h>
#include <epoxy/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reads the VmHWM line, which the kernel gives in kB, and divides by 1024: 51200 kB becomes 50.0.
   Yields 0.0 when the file cannot be opened or has no such line. */
static double PeakRssMb(void) {
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    double mb = 0.0;
    if (!f) return 0.0;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) mb = strtod(line + 6, NULL) / 1024.0;
    fclose(f);
    return mb;
}

int main(int argc, char** argv) {
    int width = 540, height = 960;
    long frames = 0;
    /* Both numbers must be read: "800" alone converts one value and ends in the usage message. */
    if (argc > 1 && sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        fprintf(stderr, "usage: bare-window [WIDTHxHEIGHT] [FRAMES]\n");
        return 2;
    }
    if (argc > 2) frames = strtol(argv[2], NULL, 10);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        return 1;
    }
    /* SDL reads these attributes when it creates the window and the context, so they have to be
       set before both. */
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("bare-window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                                          height, SDL_WINDOW_OPENGL);
    /* A failed window leaves the context NULL too, so the one test below catches either failure. */
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : NULL;
    if (!context) {
        fprintf(stderr, "bare-window: %s\n", SDL_GetError());
        return 1;
    }
    /* The swap does not wait for the display; the sleep at the end of the loop alone sets the
       pace. */
    SDL_GL_SetSwapInterval(0);

    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    /* Colour and depth need the same sample count, or the framebuffer is incomplete and the check
       below refuses it. */
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        fprintf(stderr, "bare-window: the multisampled frame is refused\n");
        return 1;
    }

    /* One frame in counter ticks: a counter of 1,000,000,000 per second gives 16,666,666. */
    const Uint64 period = SDL_GetPerformanceFrequency() / 60;
    Uint64 next = SDL_GetPerformanceCounter();
    for (long frame = 0; frames <= 0 || frame < frames; ++frame) {
        SDL_Event e;
        int quit = 0;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) quit = 1;
        if (quit) break;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, width, height);
        glClearColor(0.55f, 0.78f, 0.92f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        /* Blitting from a multisampled buffer into a single-sampled one does the resolve; both
           rectangles must have the same size for that. */
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
        /* The deadline moves by a fixed period rather than from the time of waking, so small sleep
           errors do not add up. A frame that overruns restarts the schedule from now, which avoids
           a burst of unpaced frames to catch up. */
        next += period;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay((Uint32)((next - now) * 1000 / SDL_GetPerformanceFrequency()));
        else next = now;
    }
    printf("bare-window: frames=%ld peak_rss_mb=%.1f\n", frames, PeakRssMb());
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
