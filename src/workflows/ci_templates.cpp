/*
 * Holds the CI configurations as raw string literals, so quotes, line breaks and indentation reach
 * the written file exactly as they stand here. The views point at static storage and stay valid
 * for the whole run. The include is needed for linking as well: a const at namespace scope is
 * internal to its file unless an extern declaration comes first.
 */
#include "workflows/ci_templates.hpp"

namespace kivo::workflows::ci_cd {

// The text begins right after the opening parenthesis, which keeps a blank line off the top, and
// ends only at the closing delimiter with the yaml tag, so parentheses and quotes inside are plain
// text. Pushes to develop run the checks too, but the upload step's condition limits publishing to
// pushes on main.
const std::string_view kGitHubActionsWorkflow = R"yaml(name: CI

on:
  push:
    branches: [ main, develop ]
  pull_request:
    branches: [ main ]

jobs:
  build:
    runs-on: ubuntu-latest

    steps:
      - uses: actions/checkout@v4

      - name: Setup kivo
        uses: kivo-lang/setup-kivo@v1
        with:
          toolchain: stable
          components: fmt, lint

      - name: Cache dependencies
        uses: actions/cache@v3
        with:
          path: |
            ~/.yole/registry
            ~/.yole/git
            target
          key: ${{ runner.os }}-yole-${{ hashFiles('**/Cargo.lock') }}

      - name: Build
        run: yole build --verbose

      - name: Run tests
        run: yole test --verbose

      - name: Run lint
        run: yole lint --deny-warnings

      - name: Run fmt check
        run: yole fmt --check

      - name: Build documentation
        run: yole doc --no-deps

      - name: Upload documentation
        if: github.event_name == 'push' && github.ref == 'refs/heads/main'
        uses: peaceiris/actions-gh-pages@v3
        with:
          github_token: ${{ secrets.GITHUB_TOKEN }}
          publish_dir: ./target/doc)yaml";

// YOLE_HOME lies inside the project directory because GitLab caches only paths below it. The lint
// and fmt jobs share one stage and may run side by side, so each adds its own component. The pages
// job moves the docs to public, the directory GitLab Pages publishes.
const std::string_view kGitLabPipeline = R"yaml(image: "kivo-lang/kivo:latest"

stages:
  - build
  - test
  - lint
  - deploy

variables:
  YOLE_HOME: $CI_PROJECT_DIR/.yole

cache:
  paths:
    - .yole/
    - target/

before_script:
  - yole toolchain version
  - yole --version

build:
  stage: build
  script:
    - yole build --verbose

test:
  stage: test
  script:
    - yole test --verbose

lint:
  stage: lint
  script:
    - yole component add lint
    - yole lint --deny-warnings

fmt:
  stage: lint
  script:
    - yole component add fmt
    - yole fmt --check

pages:
  stage: deploy
  script:
    - yole doc --no-deps
    - mv target/doc public
  artifacts:
    paths:
      - public
  only:
    - main)yaml";

// The double quotes around the YOLE_HOME value matter: Groovy expands ${WORKSPACE} only in such
// strings. The post block runs after failed builds as well, and cleanWs, a step of the Workspace
// Cleanup plugin, then clears the workspace with the .yole directory in it.
const std::string_view kJenkinsPipeline = R"groovy(pipeline {
    agent any

    environment {
        YOLE_HOME = "${WORKSPACE}/.yole"
    }

    stages {
        stage('Checkout') {
            steps {
                checkout scm
            }
        }

        stage('Setup') {
            steps {
                sh 'yole toolchain update stable'
                sh 'yole component add fmt lint'
            }
        }

        stage('Build') {
            steps {
                sh 'yole build --verbose'
            }
        }

        stage('Test') {
            steps {
                sh 'yole test --verbose'
            }
        }

        stage('Lint') {
            steps {
                sh 'yole lint --deny-warnings'
                sh 'yole fmt --check'
            }
        }

        stage('Documentation') {
            steps {
                sh 'yole doc --no-deps'
            }
        }

        stage('Deploy') {
            when {
                branch 'main'
            }
            steps {
                // Add deployment steps here
                echo 'Deploying...'
            }
        }
    }

    post {
        always {
            cleanWs()
        }
    }
})groovy";

}  // namespace kivo::workflows::ci_cd
