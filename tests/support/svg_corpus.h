/*
 * The corpus of other programs' drawings that the corpus test and the
 * opening benchmark share: a fixed sample of the SVG files that Debian's
 * icon themes and clip art (scripts/install-deps.sh) install.
 */
#ifndef PENTARI_SVG_CORPUS_H
#define PENTARI_SVG_CORPUS_H

#include <algorithm>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

/* Where the packages of scripts/install-deps.sh put their drawings. */
inline const char *const CORPUS_ROOTS[] = {
    "/usr/share/icons/Tango/scalable",
    "/usr/share/icons/elementary",
    "/usr/share/openclipart/svg",
};
inline const size_t CORPUS_SAMPLE_SIZE = 300;

/* Every .svg file below the directory, symbolic links to files left out (the themes link
   one drawing under several names). */
inline void find_drawings(const std::string &dir, std::vector<std::string> &found)
{
    DIR *listing = opendir(dir.c_str());
    if (!listing)
        return;
    while (struct dirent *entry = readdir(listing)) {
        std::string name = entry->d_name, path = dir + "/" + name;
        struct stat st;
        if (name == "." || name == ".." || lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            find_drawings(path, found);
        else if (S_ISREG(st.st_mode) && name.size() > 4 &&
                 name.compare(name.size() - 4, 4, ".svg") == 0)
            found.push_back(path);
    }
    closedir(listing);
}

/* CORPUS_SAMPLE_SIZE files spread evenly over the sorted list of all of them: the same every run.
 */
inline const std::vector<std::string> &svg_corpus_sample()
{
    static const std::vector<std::string> chosen = [] {
        std::vector<std::string> all, picked;
        for (const char *root : CORPUS_ROOTS)
            find_drawings(root, all);
        std::sort(all.begin(), all.end());
        for (size_t i = 0; i < std::min(CORPUS_SAMPLE_SIZE, all.size()); i++)
            picked.push_back(all[i * all.size() / std::min(CORPUS_SAMPLE_SIZE, all.size())]);
        return picked;
    }();
    return chosen;
}

#endif
